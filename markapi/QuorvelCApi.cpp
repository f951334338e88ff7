// The exported vxm_ functions: each checks its arguments on the calling
// thread, then does its work on the Qt thread (CApiHost) through the
// process's MarkApi, the same state the vx_ functions use.
#include "vxmark_c.h"

#include "CApiHost.h"
#include "MarkApi.h"
#include "PrintErrReader.h"

#include "app/Application.h"
#include "doc/BarcodeEntity.h"
#include "doc/ContentLinks.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "doc/TextEntity.h"
#include "print/history/HistoryFileReader.h"
#include "print/history/HistoryRecordManager.h"
#include "print/terminal/PrintErr.h"
#include "print/terminal/PrintRun.h"
#include "print/terminal/PrintTerminal.h"

#include <QSet>
#include <QStringList>

using Quorvel::CApiHost;
using Quorvel::CResult;
using Quorvel::MarkApi;

namespace {

CResult ok() { return CResult{}; }
CResult fail(int code, const QString& message) { return CResult{code, message}; }

QString quoted(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

Doc::Document* activeDocument()
{
    return App::Application::isInitialised() ? App::Application::instance().activateDocument() : nullptr;
}

// The terminal is used without a null test, so call this only while MarkApi is Initialised, as
// inside withDocument().
Print::PrintRun& printRun() { return Print::PrintTerminal::instance()->run(); }

//! The names of the start results of MarkApi (1 to 18), for the messages.
const char* startResultText(int result)
{
    // The order must match the start results of MarkApi: result 1 is the first text and
    // kDuplicateRefused, 18, the last. A new start result needs a text here and a wider range
    // below and in vxm_error_text().
    static const char* const kTexts[] = {
        "refused", "nothing to print", "no print data", "start refused by the board", "stop refused by the board",
        "the serial number reached its end", "the random code failed", "the data file failed", "outside the field",
        "marking speed too low", "marking speed too high", "marking forbidden by an input",
        "too large for one piece", "PWM frequency out of range", "analog power refused", "trigger input refused",
        "the document or a history file is in use by another run", "the history holds the contents already"};
    return result >= 1 && result <= 18 ? kTexts[result - 1] : "refused";
}

//! A start result of MarkApi as a C result, with a message naming document and step.
CResult startAnswer(const char* function, int result)
{
    if (result == 0)
        return ok();
    // The message grows from the general to the particular. Result 9 gives "vxm_start: outside the
    // field", then the document, the refused step if there is one, and the controller's own words.
    QString message = QStringLiteral("%1: %2").arg(QLatin1String(function), QLatin1String(startResultText(result)));
    if (Doc::Document* document = activeDocument())
        message += QStringLiteral(" (document %1)").arg(quoted(document->filePath()));
    const QString step = printRun().refusedStep();
    if (!step.isEmpty())
        message += QStringLiteral(", refused at %1").arg(quoted(step));
    // The print module's own words for its code, and what it said with it.
    if (Quorvel::PrintErrReader* reader = MarkApi::process().errReader(); reader && reader->errCode != 0) {
        message += QStringLiteral(": ") + QLatin1String(Print::PrintErr::describe(Print::PrintErr::Err(reader->errCode)));
        if (!reader->message.isEmpty())
            message += QStringLiteral(" (") + reader->message + QLatin1Char(')');
    }
    // Start results are moved up by 100 to keep them apart from the other codes, so 9 becomes 109.
    // vxm_error_text() takes the 100 off again.
    return fail(100 + result, message);
}

//! Runs operation on the Qt thread once a document is open.
int withDocument(const char* function, const std::function<CResult(Doc::Document*)>& operation)
{
    // Capturing by reference is sound because call() waits for the operation, so the caller's
    // locals outlive it. The same holds for the lambdas handed to this function.
    return CApiHost::instance().call(function, [&] {
        // State and document are looked up on the Qt thread, where they change, and not earlier on
        // the calling thread. The pointer is meant for the duration of the operation only.
        Doc::Document* document = MarkApi::process().state() == MarkApi::State::Initialised ? activeDocument() : nullptr;
        if (!document)
            return fail(VXM_ERR_NO_DOCUMENT, QStringLiteral("%1: no document is open").arg(QLatin1String(function)));
        return operation(document);
    });
}

QList<QSharedPointer<Doc::Entity>> drawableEntities(Doc::Document* document)
{
    QList<QSharedPointer<Doc::Entity>> entities;
    Doc::Storage* storage = document->storage();
    // Counting, indexing and listing all go through this list, so they agree on order and on
    // leaving out identifiers that yield no entity.
    for (int id : storage->queryInfiniteDrawEntities()) {
        if (QSharedPointer<Doc::Entity> entity = storage->queryEntity(id))
            entities.append(entity);
    }
    return entities;
}

//! The entity a call names: by name (name non-null) or by id.
QSharedPointer<Doc::Entity> namedEntity(Doc::Document* document, const char* name, int id, QString* what)
{
    // A null name selects the search by id, and otherwise id is ignored. The text in what is
    // written before the search, even if an entity is found, so the pointer must not be null.
    const QString wanted = name ? QString::fromUtf8(name) : QString();
    *what = name ? QStringLiteral("no entity named %1").arg(quoted(wanted)) : QStringLiteral("no entity with id %1").arg(id);
    // With repeated names the first entity in the list is taken; the others can still be reached
    // by their id.
    for (const QSharedPointer<Doc::Entity>& entity : drawableEntities(document)) {
        if (name ? entity->name() == wanted : entity->getID() == id)
            return entity;
    }
    return {};
}

//! The segments of an entity's text; false for an entity without text.
bool entitySegments(Doc::Entity* entity, QList<Doc::VariableSegment>* segments)
{
    // Only text and barcode entities carry segments. For other types the output list is left
    // untouched, so callers should pass an empty one.
    if (auto* text = dynamic_cast<Doc::TextEntity*>(entity)) {
        *segments = text->content().segments();
        return true;
    }
    if (auto* code = dynamic_cast<Doc::BarcodeEntity*>(entity)) {
        *segments = code->content().segments();
        return true;
    }
    return false;
}

QByteArray joinContents(const QList<QPair<int, QVariant>>& contents)
{
    QStringList lines;
    // The number in each pair is not used; the order of the list decides. "A1" and "B2" become
    // "A1", a line break and "B2", with no break at the end.
    for (const auto& content : contents)
        lines << content.second.toString();
    return lines.join(QLatin1Char('\n')).toUtf8();
}

bool badBuffer(const char* function, char* buf, size_t capacity, size_t* needed, int* rc)
{
    // A null buffer is accepted with capacity 0, which lets a caller ask for the needed size
    // first. needed itself is required in every case.
    if (!needed || (!buf && capacity > 0)) {
        *rc = CApiHost::answer(VXM_ERR_NULL_ARGUMENT,
                               QStringLiteral("%1: %2 is NULL").arg(QLatin1String(function),
                                                                    !needed ? QStringLiteral("needed") : QStringLiteral("buf")));
        return true;
    }
    return false;
}

bool badString(const char* function, const char* argument, const char* value, int* rc)
{
    // True means the argument is bad: the answer is stored and rc holds the code to return. When
    // the result is false, rc is not touched.
    if (!value) {
        *rc = CApiHost::answer(VXM_ERR_NULL_ARGUMENT,
                               QStringLiteral("%1: %2 is NULL").arg(QLatin1String(function), QLatin1String(argument)));
        return true;
    }
    // The null test has to come first, as this check reads the text up to its NUL.
    if (!Quorvel::isValidUtf8(value)) {
        *rc = CApiHost::answer(VXM_ERR_BAD_UTF8,
                               QStringLiteral("%1: %2 is not valid UTF-8").arg(QLatin1String(function), QLatin1String(argument)));
        return true;
    }
    return false;
}

//! The C interface's hooks into the callbacks of MarkApi (on the Qt thread).
void installHooks()
{
    // The hooks are assigned rather than added, so installing them again replaces them and a mark
    // is not reported twice.
    Quorvel::ApiCallbacks& callbacks = MarkApi::process().callbacks();
    callbacks.statusHook = [](int status) { CApiHost::instance().callStatus(status); };
    callbacks.finishHook = [](int, double) {
        // The hook's own arguments are ignored: the C callback gets the marks of this run, not the
        // document's finished count, together with the contents just marked.
        Print::PrintRun& run = printRun();
        // With a print total of 3 the third mark posts the stop, while a total of 0 sets no end.
        // The stop is queued, so it runs from the event loop and not inside this delivery.
        CApiHost::instance().callFinish(run.marksCounted(), joinContents(run.currentContents()), VXM_OK);
        // The run ends with its print count, so that vxm_wait returns; the
        // controller retries a stop the board refuses while it sends.
        if (run.printTotal() > 0 && run.marksCounted() >= run.printTotal() && run.isPrinting())
            QMetaObject::invokeMethod(Print::PrintTerminal::instance(), "slotOnStopPrint", Qt::QueuedConnection);
    };
}

CResult initNow()
{
    const int result = MarkApi::process().init();
    // The hooks are needed even after a non-zero result, because MarkApi is Initialised then as
    // well and can deliver callbacks.
    installHooks();
    if (result == 0)
        return ok();
    static const char* const kSteps[] = {"the laser calibration", "the red-light calibration", "the laser parameters",
                                         "the IO configuration"};
    // Results 4 to 7 are the steps of the board configuration, so result 5 picks entry 1, the
    // red-light calibration.
    if (result >= 4 && result <= 7)
        return fail(VXM_ERR_INIT_FAILED,
                    QStringLiteral("vxm_init: the board refused %1 (start-up result %2)").arg(QLatin1String(kSteps[result - 4])).arg(result));
    // Any other non-zero result comes from the initPrintEnv run value, as the board steps give
    // only 4 to 7.
    return fail(VXM_ERR_INIT_FAILED, QStringLiteral("vxm_init: the start-up was refused with %1 (\"InitPrintEnv\")").arg(result));
}

int getText(const char* function, const char* name, int id, int segment, char* buf, size_t capacity, size_t* needed)
{
    // The arguments are tested on the calling thread, so a bad one is answered without waiting for
    // the Qt thread.
    int rc = VXM_OK;
    if (badBuffer(function, buf, capacity, needed, &rc))
        return rc;
    if (segment < -1)
        return CApiHost::answer(VXM_ERR_BAD_ARGUMENT, QStringLiteral("%1: segment %2 (0-based, or -1 for the whole content)")
                                                          .arg(QLatin1String(function)).arg(segment));
    // The text is gathered in a local on the Qt thread and copied to the caller's buffer
    // afterwards, so the entity is no longer needed when the size turns out too small.
    QByteArray text;
    rc = withDocument(function, [&](Doc::Document* document) {
        QString what;
        QSharedPointer<Doc::Entity> entity = namedEntity(document, name, id, &what);
        if (!entity)
            return fail(VXM_ERR_NO_SUCH_ENTITY, QStringLiteral("%1: %2").arg(QLatin1String(function), what));
        // The whole content exists for any entity, while a numbered segment needs a text or
        // barcode entity.
        if (segment == -1) {
            text = entity->contentText().toUtf8();
            return ok();
        }
        // An entity without segments leaves the list empty, so the message reports 0. With two
        // segments, 0 and 1 are valid and 2 is refused.
        QList<Doc::VariableSegment> segments;
        if (!entitySegments(entity.data(), &segments) || segment >= segments.size())
            return fail(VXM_ERR_TEXT_REFUSED, QStringLiteral("%1: entity %2 has no segment %3 (it has %4)")
                                                  .arg(QLatin1String(function), quoted(entity->name())).arg(segment).arg(segments.size()));
        text = segments.at(segment).currentText().toUtf8();
        return ok();
    });
    // The failure is returned as it is; another answer() without a message would replace the one
    // that names the cause.
    if (rc != VXM_OK)
        return rc;
    // This must run before the message below is built, which reads the size from needed.
    rc = Quorvel::copyOut(text, buf, capacity, needed);
    return CApiHost::answer(rc, rc == VXM_OK ? QString()
                                             : QStringLiteral("%1: the text takes %2 bytes, the buffer has %3")
                                                   .arg(QLatin1String(function)).arg(*needed).arg(capacity));
}

int setText(const char* function, const char* name, int id, int segment, const char* text)
{
    int rc = VXM_OK;
    if (badString(function, "text", text, &rc))
        return rc;
    // Only the lower limit is checked here. Whether the segment exists is left to the entity,
    // whose refusal becomes VXM_ERR_TEXT_REFUSED.
    if (segment < -1)
        return CApiHost::answer(VXM_ERR_BAD_ARGUMENT, QStringLiteral("%1: segment %2 (0-based, or -1 for the whole content)")
                                                          .arg(QLatin1String(function)).arg(segment));
    return withDocument(function, [&](Doc::Document* document) {
        QString what;
        QSharedPointer<Doc::Entity> entity = namedEntity(document, name, id, &what);
        if (!entity)
            return fail(VXM_ERR_NO_SUCH_ENTITY, QStringLiteral("%1: %2").arg(QLatin1String(function), what));
        // Below, segment -1 is passed on as 0, segment 0 as 1 and segment 2 as 3.
        const QString value = QString::fromUtf8(text);
        // The entity counts its segments from 1 and takes 0 as the whole content.
        if (!entity->setTextData(segment + 1, QVariant(value)))
            return fail(VXM_ERR_TEXT_REFUSED, QStringLiteral("%1: entity %2 refused %3 for segment %4")
                                                  .arg(QLatin1String(function), quoted(entity->name()), quoted(value)).arg(segment));
        // Links to the entity show its new content at once.
        Doc::ContentLinks::resolve(document->storage());
        return ok();
    });
}

// For answers that are complete once the Qt thread is done. It stores the final result on the
// calling thread, clearing the message on success.
int copyAnswer(const char* function, const QByteArray& bytes, char* buf, size_t capacity, size_t* needed)
{
    const int rc = Quorvel::copyOut(bytes, buf, capacity, needed);
    return CApiHost::answer(rc, rc == VXM_OK ? QString()
                                             : QStringLiteral("%1: the answer takes %2 bytes, the buffer has %3")
                                                   .arg(QLatin1String(function)).arg(*needed).arg(capacity));
}

int nullArgument(const char* function, const char* argument)
{
    return CApiHost::answer(VXM_ERR_NULL_ARGUMENT,
                            QStringLiteral("%1: %2 is NULL").arg(QLatin1String(function), QLatin1String(argument)));
}

} // namespace

extern "C" {

const char* vxm_error_text(int code)
{
    // The texts are string literals, so the caller must not free them, and no initialisation is
    // needed to look one up.
    switch (code) {
    case VXM_OK: return "ok";
    case VXM_ERR_NULL_ARGUMENT: return "NULL argument";
    case VXM_ERR_BUFFER_TOO_SMALL: return "buffer too small";
    case VXM_ERR_BAD_UTF8: return "not valid UTF-8";
    case VXM_ERR_NOT_INITIALISED: return "not initialised";
    case VXM_ERR_INIT_FAILED: return "start-up refused";
    case VXM_ERR_BAD_ARGUMENT: return "argument out of range";
    case VXM_ERR_NO_DOCUMENT: return "no document open";
    case VXM_ERR_NO_SUCH_FILE: return "no such file";
    case VXM_ERR_BAD_DOCUMENT: return "not a readable document";
    case VXM_ERR_NO_SUCH_ENTITY: return "no such entity";
    case VXM_ERR_TEXT_REFUSED: return "text refused";
    case VXM_ERR_TIMEOUT: return "timed out";
    case VXM_ERR_STOP_REFUSED: return "stop refused, retried";
    case VXM_ERR_IN_CALLBACK: return "not allowed in a callback";
    case VXM_ERR_HISTORY: return "history file unreadable";
    case VXM_ERR_NO_THREAD: return "library thread did not start";
    default: break;
    }
    // Codes 101 to 118 map back to start results 1 to 18; 100 itself has no meaning and falls
    // through.
    if (code > 100 && code <= 118)
        return startResultText(code - 100);
    return "unknown result code";
}

const char* vxm_last_error(void) { return CApiHost::lastError(); }

int vxm_set_status_callback(vxm_status_callback callback, void* user)
{
    // Setting a callback does not go through call(), which refuses before init, so it can be done
    // ahead of vxm_init().
    CApiHost::instance().setStatusCallback(callback, user);
    return CApiHost::answer(VXM_OK);
}

int vxm_set_finish_callback(vxm_finish_callback callback, void* user)
{
    CApiHost::instance().setFinishCallback(callback, user);
    return CApiHost::answer(VXM_OK);
}

int vxm_init(void) { return CApiHost::instance().init(initNow); }

int vxm_shutdown(void)
{
    return CApiHost::instance().shutdown([] {
        // destruct() returns at once when MarkApi is not Initialised, so this operation reports
        // success in that case too.
        MarkApi::process().destruct();
        return ok();
    });
}

int vxm_open_document(const char* path)
{
    int rc = VXM_OK;
    if (badString("vxm_open_document", "path", path, &rc))
        return rc;
    // call() is used directly, since withDocument() would refuse the very first open.
    return CApiHost::instance().call("vxm_open_document", [&] {
        const QString file = QString::fromUtf8(path);
        switch (MarkApi::process().openDocument(file)) {
        case 0: return ok();
        case 2: return fail(VXM_ERR_NO_SUCH_FILE, QStringLiteral("vxm_open_document: no such file: %1").arg(quoted(file)));
        case 3:
            return fail(VXM_ERR_BAD_DOCUMENT, QStringLiteral("vxm_open_document: %1 is not a readable document: %2")
                                                  .arg(quoted(file), App::Application::instance().lastError()));
        default:
            // Result 1 stands for both an empty path and an unusable object. The path is tested
            // first, so an empty one is reported as such even when the library is not initialised.
            if (file.isEmpty())
                return fail(VXM_ERR_BAD_ARGUMENT, QStringLiteral("vxm_open_document: the path is empty"));
            return fail(VXM_ERR_NOT_INITIALISED, QStringLiteral("vxm_open_document: the library is not initialised"));
        }
    });
}

int vxm_entity_count(int* count)
{
    if (!count)
        return nullArgument("vxm_entity_count", "count");
    // The count is written only on success, and valid indexes for vxm_entity_at() run from 0 to
    // one below it.
    return withDocument("vxm_entity_count", [&](Doc::Document* document) {
        *count = drawableEntities(document).size();
        return ok();
    });
}

int vxm_entity_at(int index, int* id, char* name, size_t capacity, size_t* needed)
{
    int rc = VXM_OK;
    if (!id)
        return nullArgument("vxm_entity_at", "id");
    if (badBuffer("vxm_entity_at", name, capacity, needed, &rc))
        return rc;
    QByteArray bytes;
    rc = withDocument("vxm_entity_at", [&](Doc::Document* document) {
        // The list is built anew for each call, so an index holds only as long as the document's
        // entities do not change.
        const QList<QSharedPointer<Doc::Entity>> entities = drawableEntities(document);
        if (index < 0 || index >= entities.size())
            return fail(VXM_ERR_BAD_ARGUMENT, QStringLiteral("vxm_entity_at: index %1 (the document has %2 entities)")
                                                  .arg(index).arg(entities.size()));
        *id = entities.at(index)->getID();
        // By this point the id has been stored, so a caller whose name buffer turns out too small
        // still receives it.
        bytes = entities.at(index)->name().toUtf8();
        return ok();
    });
    return rc == VXM_OK ? copyAnswer("vxm_entity_at", bytes, name, capacity, needed) : rc;
}

int vxm_list_entities(char* buf, size_t capacity, size_t* needed)
{
    int rc = VXM_OK;
    if (badBuffer("vxm_list_entities", buf, capacity, needed, &rc))
        return rc;
    QByteArray bytes;
    rc = withDocument("vxm_list_entities", [&](Doc::Document* document) {
        // The names come in the order of vxm_entity_at(), including empty and repeated ones.
        QStringList names;
        for (const QSharedPointer<Doc::Entity>& entity : drawableEntities(document))
            names << entity->name();
        bytes = names.join(QLatin1Char('\n')).toUtf8();
        return ok();
    });
    return rc == VXM_OK ? copyAnswer("vxm_list_entities", bytes, buf, capacity, needed) : rc;
}

int vxm_get_text(const char* name, int segment, char* buf, size_t capacity, size_t* needed)
{
    int rc = VXM_OK;
    if (badString("vxm_get_text", "name", name, &rc))
        return rc;
    // The 0 only fills the id parameter, which is ignored when a name is given.
    return getText("vxm_get_text", name, 0, segment, buf, capacity, needed);
}

int vxm_get_text_by_id(int id, int segment, char* buf, size_t capacity, size_t* needed)
{
    // The null name is what selects the search by id.
    return getText("vxm_get_text_by_id", nullptr, id, segment, buf, capacity, needed);
}

int vxm_set_text(const char* name, int segment, const char* text)
{
    int rc = VXM_OK;
    if (badString("vxm_set_text", "name", name, &rc))
        return rc;
    return setText("vxm_set_text", name, 0, segment, text);
}

int vxm_set_text_by_id(int id, int segment, const char* text)
{
    return setText("vxm_set_text_by_id", nullptr, id, segment, text);
}

int vxm_start(void)
{
    // The start itself returns once the run is accepted or refused; vxm_wait() is there to wait
    // for its end.
    return withDocument("vxm_start", [](Doc::Document*) { return startAnswer("vxm_start", MarkApi::process().startMark()); });
}

int vxm_start_entity(const char* name)
{
    int rc = VXM_OK;
    if (badString("vxm_start_entity", "name", name, &rc))
        return rc;
    return withDocument("vxm_start_entity", [&](Doc::Document* document) {
        QString what;
        // Looking the entity up first gives an unknown name its own code instead of a start
        // refusal. MarkApi then receives the name, not the entity found here.
        if (!namedEntity(document, name, 0, &what))
            return fail(VXM_ERR_NO_SUCH_ENTITY, QStringLiteral("vxm_start_entity: ") + what);
        return startAnswer("vxm_start_entity", MarkApi::process().startMarkEntity(QString::fromUtf8(name)));
    });
}

int vxm_start_placements(const double* xy, size_t count)
{
    if (!xy)
        return nullArgument("vxm_start_placements", "xy");
    // The limit is applied before the array is read, so a wild count does not lead to reading far
    // past its end.
    if (count == 0 || count > 100000)
        return CApiHost::answer(VXM_ERR_BAD_ARGUMENT,
                                QStringLiteral("vxm_start_placements: %1 placements (1 to 100000)").arg(count));
    // The array holds x and y in turn: {10, 20, 30, 40} with count 2 gives the offsets (10, 20)
    // and (30, 40). The rotations are zeros, added because startTransformMarkDoc() requires three
    // lists of equal length.
    QList<double> x, y, rotation;
    for (size_t i = 0; i < count; ++i) {
        // NaN and infinities are refused here, before anything is started. The index in the
        // message counts from 0.
        if (!qIsFinite(xy[2 * i]) || !qIsFinite(xy[2 * i + 1]))
            return CApiHost::answer(VXM_ERR_BAD_ARGUMENT,
                                    QStringLiteral("vxm_start_placements: placement %1 is not a finite offset").arg(i));
        x << xy[2 * i];
        y << xy[2 * i + 1];
        rotation << 0.0;
    }
    return withDocument("vxm_start_placements", [&](Doc::Document*) {
        return startAnswer("vxm_start_placements", MarkApi::process().startTransformMarkDoc(x, y, rotation));
    });
}

int vxm_preview(void)
{
    return withDocument("vxm_preview", [](Doc::Document*) {
        return startAnswer("vxm_preview", MarkApi::process().startInfraredPreview());
    });
}

int vxm_stop(void)
{
    // Stopping needs no open document, so the state is checked here instead of through
    // withDocument(). That check also guards the use of the terminal below.
    return CApiHost::instance().call("vxm_stop", [] {
        if (MarkApi::process().state() != MarkApi::State::Initialised)
            return fail(VXM_ERR_NOT_INITIALISED, QStringLiteral("vxm_stop: the library is not initialised"));
        Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
        // A preview is ended by a call of its own, not by stopping the print run.
        if (terminal->printStatus() == Print::PrintStatus::InfraredPreview) {
            terminal->stopInfraredPreview();
            return ok();
        }
        // Stopping while idle counts as success, and stopPrint() is not called then.
        if (terminal->printStatus() == Print::PrintStatus::Idle || MarkApi::process().stopPrint())
            return ok();
        return fail(VXM_ERR_STOP_REFUSED, QStringLiteral("vxm_stop: the board was sending; the stop is retried by itself"));
    });
}

int vxm_wait(int timeout_ms)
{
    return CApiHost::instance().wait(timeout_ms, [] {
        // The state is tested first, so that waiting ends at once when there is no terminal to
        // ask. Everything but Idle counts as running, a preview included.
        return MarkApi::process().state() == MarkApi::State::Initialised
               && Print::PrintTerminal::instance()->printStatus() != Print::PrintStatus::Idle;
    });
}

int vxm_status(int* status)
{
    if (!status)
        return nullArgument("vxm_status", "status");
    return CApiHost::instance().call("vxm_status", [&] {
        if (MarkApi::process().state() != MarkApi::State::Initialised)
            return fail(VXM_ERR_NOT_INITIALISED, QStringLiteral("vxm_status: the library is not initialised"));
        *status = Print::PrintTerminal::instance()->printStatus();
        return ok();
    });
}

int vxm_counts(int* finished, int* run_marks, int* run_total)
{
    // The message names the first null argument in parameter order, and nothing is written unless
    // all three are given.
    if (!finished || !run_marks || !run_total)
        return nullArgument("vxm_counts", !finished ? "finished" : !run_marks ? "run_marks" : "run_total");
    return withDocument("vxm_counts", [&](Doc::Document* document) {
        // The finished count belongs to the document and the other two to the run, so they need
        // not agree. A document without its object gives 0.
        const QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
        *finished = docObject ? docObject->printCountData().finishedCount() : 0;
        *run_marks = printRun().marksCounted();
        *run_total = printRun().printTotal();
        return ok();
    });
}

int vxm_next_contents(char* buf, size_t capacity, size_t* needed)
{
    int rc = VXM_OK;
    if (badBuffer("vxm_next_contents", buf, capacity, needed, &rc))
        return rc;
    QByteArray bytes;
    rc = withDocument("vxm_next_contents", [&](Doc::Document* document) {
        QList<QPair<int, QVariant>> contents = printRun().nextContents();
        // Before the document's first run, its entities as they are now.
        if (contents.isEmpty()) {
            // The positions only complete the pairs, as joinContents() does not read them; the
            // order of the entities decides the lines.
            int position = 0;
            for (const QSharedPointer<Doc::Entity>& entity : drawableEntities(document))
                contents.append({position++, entity->contentText()});
        }
        bytes = joinContents(contents);
        return ok();
    });
    return rc == VXM_OK ? copyAnswer("vxm_next_contents", bytes, buf, capacity, needed) : rc;
}

int vxm_find_in_history(const char* content, int* rows)
{
    int rc = VXM_OK;
    if (badString("vxm_find_in_history", "content", content, &rc))
        return rc;
    if (!rows)
        return nullArgument("vxm_find_in_history", "rows");
    return withDocument("vxm_find_in_history", [&](Doc::Document* document) {
        Print::HistoryRecordManager* history = Print::HistoryRecordManager::instance();
        // The set keeps each file once. Two entities recording to one file with 3 matching rows
        // give 3, not 6.
        QSet<QString> files;
        for (const QSharedPointer<Doc::Entity>& entity : drawableEntities(document)) {
            // Without a history manager, or for an entity without a file, the path is empty and
            // adds nothing, so rows can be 0 with VXM_OK.
            const QString path = history ? history->entityFilePath(entity.data()) : QString();
            if (!path.isEmpty())
                for (const QString& file : Print::HistoryFileReader::followOnChain(path))
                    files.insert(file);
        }
        // The sum is kept in a local, so rows is not written when a later file fails.
        int found = 0;
        for (const QString& file : qAsConst(files)) {
            QList<Print::HistoryRow> matches;
            QString error;
            // One unreadable file ends the whole search with an error, because a sum without it
            // could pass for a complete answer.
            if (!Print::HistoryFileReader::find(file, QString::fromUtf8(content), &matches, &error))
                return fail(VXM_ERR_HISTORY, QStringLiteral("vxm_find_in_history: %1: %2").arg(quoted(file), error));
            found += matches.size();
        }
        *rows = found;
        return ok();
    });
}

} // extern "C"
