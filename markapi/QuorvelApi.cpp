// The exported functions: each hands over to the process's MarkApi.
#include "Quorvel/Quorvel.h"

#include "MarkApi.h"

using Quorvel::MarkApi;

extern "C" {

// Gives other programs a set of unmangled entry points to the marking engine. The calls all go
// through MarkApi::process(), and arguments and results pass unchanged. The parameters include Qt
// types by reference, so despite the C linkage a caller must be C++ built against a compatible Qt.
// The getters return nothing and hand their answer back in the caller's own object.
int vx_init() { return MarkApi::process().init(); }
void vx_destruct() { MarkApi::process().destruct(); }
int vx_openDocument(const QString& path) { return MarkApi::process().openDocument(path); }
void vx_read_board_id(QByteArray& id) { MarkApi::process().readBoardId(id); }
void vx_get_entities(QStringList& names) { MarkApi::process().getEntities(names); }
void vx_get_text(const QString& name, QString& text) { MarkApi::process().getText(name, text); }
bool vx_set_text(const QString& name, const QString& text) { return MarkApi::process().setText(name, text); }
// index goes on as given, so its valid range is whatever setTextAt accepts.
bool vx_set_text_at(const QString& name, int index, const QString& text)
{
    return MarkApi::process().setTextAt(name, index, text);
}
int vx_startMark() { return MarkApi::process().startMark(); }
int vx_startMarkEntity(const QString& name) { return MarkApi::process().startMarkEntity(name); }
int vx_startTransformMarkDoc(const QList<double>& x, const QList<double>& y, const QList<double>& rotation)
{
    return MarkApi::process().startTransformMarkDoc(x, y, rotation);
}
int vx_startInfraredPreview() { return MarkApi::process().startInfraredPreview(); }
bool vx_stopPrint() { return MarkApi::process().stopPrint(); }
void vx_set_mark_status_func(vx_mark_status_func callback) { MarkApi::process().setStatusCallback(callback); }
void vx_set_mark_finish_func(vx_mark_finish_func callback) { MarkApi::process().setFinishCallback(callback); }

} // extern "C"
