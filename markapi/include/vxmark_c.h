#ifndef VXMARK_C_H
#define VXMARK_C_H
/* vxmark_c.h: the marking API as plain C, for programs in C and for other
 * languages through their foreign function interface (Python's ctypes, C#'s
 * P/Invoke, LabVIEW's library node). Compiles as C99 and as C++; needs no Qt.
 *
 * Link libQuorvel (pkg-config quorvel, or find_package(Quorvel) and
 * Quorvel::Quorvel) and include <vxmark_c.h>.
 *
 * Strings: every const char* in is UTF-8 and NUL-terminated; text that is
 * not valid UTF-8 is refused with VXM_ERR_BAD_UTF8. Strings out go into a
 * buffer of the caller (buf, capacity in bytes): *needed always receives the
 * size the whole answer takes, its NUL included, also when the buffer is too
 * small (VXM_ERR_BUFFER_TOO_SMALL, buf then holds as much as fits, NUL
 * terminated, when capacity > 0). buf may be NULL when capacity is 0, to ask
 * for the size only; needed must not be NULL.
 *
 * Results: every function answers VXM_OK (0) or one of the VXM_ERR_ codes
 * below; vxm_error_text() names a code, vxm_last_error() tells what the last
 * failed call of the calling thread failed on (file, entity, value).
 *
 * Threads: no Qt event loop is needed. When the process has no
 * QCoreApplication, vxm_init starts one on a thread of the library's own and
 * every function hands its work to that thread and waits for it. When the
 * process has a QCoreApplication, the work is done on its thread: directly
 * when called there (vxm_wait then runs the event loop while it waits), else
 * handed over, which needs that thread's event loop running. Call the
 * functions from one thread at a time.
 *
 * Callbacks run on the library's thread (or the application's thread, as
 * above), never on the caller's thread unless that is the application's.
 * A callback may call the vxm_ functions except vxm_init and vxm_shutdown;
 * it should return quickly: marking waits for it.
 *
 * Order: vxm_init first, vxm_shutdown last; the library starts once per
 * process. Before vxm_init every function except vxm_error_text,
 * vxm_last_error and the callback setters answers VXM_ERR_NOT_INITIALISED.
 * The C functions share the state of the vx_ functions of Quorvel.h.
 *
 * Home directory: $VX_HOME, else $XDG_DATA_HOME/vxmark, else
 * ~/.local/share/vxmark (board.json, settings.ini, plugins/).
 */
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VXM_EXPORT __attribute__((visibility("default")))

/* ---- result codes ---- */
#define VXM_OK 0
#define VXM_ERR_NULL_ARGUMENT 1     /* a pointer that must not be NULL was NULL */
#define VXM_ERR_BUFFER_TOO_SMALL 2  /* *needed tells the size wanted */
#define VXM_ERR_BAD_UTF8 3          /* a string in is not valid UTF-8 */
#define VXM_ERR_NOT_INITIALISED 4   /* before vxm_init, or after vxm_shutdown */
#define VXM_ERR_INIT_FAILED 5       /* the board refused its configuration, or a plug-in refused the start-up */
#define VXM_ERR_BAD_ARGUMENT 6      /* a value out of range (segment, count, timeout) */
#define VXM_ERR_NO_DOCUMENT 7       /* no document is open */
#define VXM_ERR_NO_SUCH_FILE 8
#define VXM_ERR_BAD_DOCUMENT 9      /* the file is not a readable document */
#define VXM_ERR_NO_SUCH_ENTITY 10
#define VXM_ERR_TEXT_REFUSED 11     /* the entity has no such segment, or refused the text */
#define VXM_ERR_TIMEOUT 12          /* vxm_wait: still running at the time-out */
#define VXM_ERR_STOP_REFUSED 13     /* the board was sending; the stop is retried by itself */
#define VXM_ERR_IN_CALLBACK 14      /* vxm_init or vxm_shutdown called from a callback */
#define VXM_ERR_HISTORY 15          /* a history file could not be read */
#define VXM_ERR_NO_THREAD 16        /* the library's thread could not be started */
/* Start refusals (vxm_start*, vxm_preview): */
#define VXM_ERR_START_REFUSED 101   /* refused without a reason of its own */
#define VXM_ERR_NOTHING_TO_PRINT 102
#define VXM_ERR_NO_PRINT_DATA 103
#define VXM_ERR_BOARD_START_REFUSED 104
#define VXM_ERR_BOARD_STOP_REFUSED 105
#define VXM_ERR_SERIAL_END 106
#define VXM_ERR_RANDOM_CODE 107
#define VXM_ERR_DATA_FILE 108
#define VXM_ERR_OUT_OF_FIELD 109
#define VXM_ERR_SPEED_TOO_LOW 110
#define VXM_ERR_SPEED_TOO_HIGH 111
#define VXM_ERR_FORBIDDEN_BY_INPUT 112
#define VXM_ERR_TOO_LARGE 113       /* too large for one piece */
#define VXM_ERR_PWM_FREQUENCY 114
#define VXM_ERR_ANALOG_POWER 115
#define VXM_ERR_TRIGGER_INPUT 116
#define VXM_ERR_IN_USE 117          /* the document or a history file is in use by another run */
#define VXM_ERR_DUPLICATE 118       /* the history holds the contents already */

/* ---- status ---- */
#define VXM_STATUS_IDLE 0
#define VXM_STATUS_MARKING 1
#define VXM_STATUS_PREVIEW 2

/* The name of a result code ("buffer too small"); never NULL. */
VXM_EXPORT const char* vxm_error_text(int code);
/* What the last failed call of this thread failed on; "" when none failed.
 * Valid until the next vxm_ call of this thread. */
VXM_EXPORT const char* vxm_last_error(void);

/* ---- callbacks ---- */
/* Status: VXM_STATUS_IDLE, _MARKING or _PREVIEW. */
typedef void (*vxm_status_callback)(void* user, int status);
/* Once per finished mark: its number in the run (1, 2, ...), the contents
 * it marked (UTF-8, one line per content in drawing order, lines joined by
 * '\n'; valid during the call only), and its result (VXM_OK). */
typedef void (*vxm_finish_callback)(void* user, int mark, const char* contents, int result);
/* Store a callback with its user pointer; NULL removes it. Allowed at any time. */
VXM_EXPORT int vxm_set_status_callback(vxm_status_callback callback, void* user);
VXM_EXPORT int vxm_set_finish_callback(vxm_finish_callback callback, void* user);

/* ---- life ---- */
/* Brings the marking stack up (see Threads). A second call answers VXM_OK.
 * VXM_ERR_INIT_FAILED: vxm_last_error names the step; the stack is up all
 * the same and must be shut down. */
VXM_EXPORT int vxm_init(void);
/* Stops a run still going and tears the stack down. A second call answers VXM_OK. */
VXM_EXPORT int vxm_shutdown(void);

/* ---- document ---- */
/* Opens a document file and makes it the active document. */
VXM_EXPORT int vxm_open_document(const char* path);
/* The number of drawable entities of the active document. */
VXM_EXPORT int vxm_entity_count(int* count);
/* Entity at index (0-based, identifier order): its id and its name. */
VXM_EXPORT int vxm_entity_at(int index, int* id, char* name, size_t capacity, size_t* needed);
/* The names of all drawable entities, one per line, joined by '\n'. */
VXM_EXPORT int vxm_list_entities(char* buf, size_t capacity, size_t* needed);

/* Text of an entity, by name (the first entity of that name, exact,
 * case-sensitive) or by id. segment: the 0-based index of one segment of the
 * entity's text, or -1 for the whole content as it is marked now. */
VXM_EXPORT int vxm_get_text(const char* name, int segment, char* buf, size_t capacity, size_t* needed);
VXM_EXPORT int vxm_get_text_by_id(int id, int segment, char* buf, size_t capacity, size_t* needed);
/* Sets the text of segment (0-based) of an entity; -1 replaces the whole
 * content by the one fixed text. A serial segment takes its next number. */
VXM_EXPORT int vxm_set_text(const char* name, int segment, const char* text);
VXM_EXPORT int vxm_set_text_by_id(int id, int segment, const char* text);

/* ---- runs ---- */
/* Marks the active document, by its own print mode and count: a run with a
 * print count total ends after that many marks. */
VXM_EXPORT int vxm_start(void);
/* Marks only the entity named name. */
VXM_EXPORT int vxm_start_entity(const char* name);
/* Marks the document once per placement: xy holds count pairs x0, y0,
 * x1, y1, ... of offsets in mm; every placement gets contents of its own. */
VXM_EXPORT int vxm_start_placements(const double* xy, size_t count);
/* Starts the red-light preview of the active document. */
VXM_EXPORT int vxm_preview(void);
/* Stops marking or the preview. */
VXM_EXPORT int vxm_stop(void);
/* Waits until no run is going: VXM_OK, or VXM_ERR_TIMEOUT after timeout_ms
 * (< 0: no limit). The finish callbacks of the run have returned by then. */
VXM_EXPORT int vxm_wait(int timeout_ms);
/* VXM_STATUS_IDLE, _MARKING or _PREVIEW. */
VXM_EXPORT int vxm_status(int* status);
/* The active document's finished count, the marks of the current (or last)
 * run, and the marks the run makes (0: no limit). */
VXM_EXPORT int vxm_counts(int* finished, int* run_marks, int* run_total);
/* The contents the next mark takes, one line per content as for the finish
 * callback (before the document's first run: each drawable entity's content). */
VXM_EXPORT int vxm_next_contents(char* buf, size_t capacity, size_t* needed);
/* How many rows of the active document's history files hold exactly content. */
VXM_EXPORT int vxm_find_in_history(const char* content, int* rows);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VXMARK_C_H */
