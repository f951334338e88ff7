#pragma once
// Quorvel: drive laser marking from your own program.
//
// Link Quorvel::Quorvel (find_package(Quorvel)) and include this header. The
// functions have C linkage and plain names, but take Qt 5 value types by
// reference: build the caller against the same Qt 5 (Core) as the library.
//
// Thread rule: call every function from one thread, the thread that runs the
// Qt event loop (the thread of QCoreApplication). Marking progresses through
// that loop: between calls, let it run (QCoreApplication::exec or
// processEvents). The callbacks are called on that thread, from inside the
// library's event processing, before the notification that caused them ends.
//
// Order: vx_init first (once per process), vx_destruct last. Before vx_init
// and after vx_destruct every function except the two callback setters
// refuses: start functions return 1, vx_openDocument 1, the text setters and
// vx_stopPrint false, the others change nothing. A second vx_destruct does
// nothing. While vx_destruct runs no callback is called.
//
// Home directory: $VX_HOME, else $XDG_DATA_HOME/vxmark, else
// ~/.local/share/vxmark. It holds board.json (the board configuration; the
// simulated board by default), settings.ini and plugins/.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#define QUORVEL_EXPORT __attribute__((visibility("default")))

extern "C" {

//! Status callback: 0 idle, 1 marking, 2 red-light preview.
typedef void (*vx_mark_status_func)(int status);
//! Finish callback, once per finished mark while marking: the document's
//! finished count and the mark's time in seconds.
typedef void (*vx_mark_finish_func)(int finishedCount, double printTime);

//! Brings up the marking stack: reuses the caller's QCoreApplication (or
//! makes one), starts the print module, sends the stored calibration, laser
//! and IO configuration to the board, loads the plug-ins of <home>/plugins/.
//! Returns 0 on success; 4 laser calibration, 5 red-light calibration,
//! 6 laser parameters, 7 IO configuration refused by the board; a non-zero
//! start-up value set by the host or a plug-in ("InitPrintEnv") replaces the
//! result. The first call counts whatever it returned: a later call returns
//! 0 at once and retries nothing.
QUORVEL_EXPORT int vx_init();

//! Stops a run still going, unloads the plug-ins, tears the stack down in
//! reverse order and releases the board. Nothing before vx_init; nothing on
//! a second call; ignored when called from inside a callback.
QUORVEL_EXPORT void vx_destruct();

//! Opens a document file and makes it the active document.
//! 0 opened, 1 empty path, 2 no such file, 3 not a readable document.
QUORVEL_EXPORT int vx_openDocument(const QString& path);

//! The board's product id, when the host published one; id is unchanged
//! otherwise.
QUORVEL_EXPORT void vx_read_board_id(QByteArray& id);

//! Appends the names of the active document's drawable entities, in
//! identifier order, empty and repeated names included. No active document:
//! nothing.
QUORVEL_EXPORT void vx_get_entities(QStringList& names);

//! The text of the first entity named name (exact, case-sensitive); text is
//! unchanged when there is none or no active document.
QUORVEL_EXPORT void vx_get_text(const QString& name, QString& text);

//! Replaces the text of the first entity named name (segment 1). False when
//! there is no active document, no such entity, or the entity refused it.
QUORVEL_EXPORT bool vx_set_text(const QString& name, const QString& text);

//! As vx_set_text, for the text segment at index.
QUORVEL_EXPORT bool vx_set_text_at(const QString& name, int index, const QString& text);

// Start results of the four start functions: 0 started; 1 refused (no error
// code, an error without a code of its own, or not initialised); 2 nothing
// to print; 3 no print data; 4 start refused; 5 stop refused; 6, 7, 8 data
// update errors (serial end, random code, data file); 9 outside the field;
// 10 speed too low; 11 speed too high; 12 marking forbidden by an input;
// 13 document too large for one piece; 14 PWM frequency out of range;
// 15 analog power refused; 16 trigger input refused; 17 the document or a
// history file is in use by another run (another process). A start waits up to
// about 100 ms for the error the print module reports after a refusal.

//! Marks the active document (start delay set to 10 in the document first).
QUORVEL_EXPORT int vx_startMark();

//! Marks only the entity named name.
QUORVEL_EXPORT int vx_startMarkEntity(const QString& name);

//! Marks the document once per placement: offset (x[i], y[i]) in mm and
//! rotation[i] in degrees. 1 when the lists are empty or differ in length.
QUORVEL_EXPORT int vx_startTransformMarkDoc(const QList<double>& x, const QList<double>& y,
                                            const QList<double>& rotation);

//! Starts the red-light preview of the active document.
QUORVEL_EXPORT int vx_startInfraredPreview();

//! Stops marking or the preview; false when the print module refused (it
//! then retries by itself) or before vx_init.
QUORVEL_EXPORT bool vx_stopPrint();

//! Stores the status callback. Null keeps the one stored; may be called at
//! any time, also before vx_init.
QUORVEL_EXPORT void vx_set_mark_status_func(vx_mark_status_func callback);

//! Stores the finish callback; null keeps the one stored.
QUORVEL_EXPORT void vx_set_mark_finish_func(vx_mark_finish_func callback);

} // extern "C"
