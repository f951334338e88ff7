/*
 * Holds one document and at most one run, and carries out what the front ends ask for. m_run is
 * the gate: while it is set, loading, text, offset and another start are refused. start() builds
 * the run and its session; the session's signals update the counts and lead to runFinished(),
 * which saves the document, drops the run and then reports the answer, the error, the state and
 * the end, in that order. State changes go through setState(), which prints and announces them,
 * and status() gathers a snapshot for display.
 */
#include "Station.h"

#include "HistoryAnswers.h"
#include "MarkProgress.h"
#include "MarkSession.h"
#include "PrintStack.h"
#include "RunOverrides.h"

#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "doc/ContentLinks.h"
#include "doc/DocObject.h"
#include "doc/DocTransformData.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "laser/sim/SimBoard.h"
#include "print/document/PrintDocument.h"
#include "print/history/HistoryFileReader.h"
#include "print/history/HistoryRecordManager.h"
#include "print/terminal/MarkJournal.h"
#include "print/terminal/PrintErr.h"
#include "print/terminal/PrintTerminal.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QTransform>

#include <cmath>
#include <cstdio>

namespace Serve {

namespace {

// How long a run's end waits for the history's deferred report of a refusal, ms.
const int kHistoryReportWaitMs = 1000;
// Largest offset a document takes, mm (as placement offsets in a document).
const double kOffsetLimitMm = 1e6;

Print::PrintRun& printRun()
{
    return Print::PrintTerminal::instance()->run();
}

// Empty contents are left out, so no bare separators appear: "A", "", "B" gives "A | B".
QString joinContents(const QList<QPair<int, QVariant>>& contents)
{
    QStringList texts;
    for (const QPair<int, QVariant>& content : contents) {
        const QString text = content.second.toString();
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join(QStringLiteral(" | "));
}

QString mm(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

struct Station::Stack
{
    VxMark::PrintStack stack;
};

// The pieces of one run, as vxmark mark holds them, destroyed in reverse.
struct Station::Run
{
    // Kept for the whole run, because the overrides work on this object through a raw pointer.
    QSharedPointer<Doc::DocObject> docObject;
    std::unique_ptr<VxMark::RunOverrides> overrides;
    std::unique_ptr<VxMark::HistoryAnswers> history;
    std::unique_ptr<VxMark::MarkProgress> progress;
    std::unique_ptr<Print::MarkJournal> journal;
    std::unique_ptr<VxMark::MarkSession> session;
    bool stopAsked = false;   //!< STOP (or the shutdown) ended it
    bool ending = false;      //!< finished, saving
    bool waitsForTrigger = false; //!< start mode 1: each part waits for a part-present trigger
    // Can exceed 1: with two triggers given before a mark, one is left after it and the state
    // stays marking instead of waiting.
    int triggersPending = 0;  //!< triggers given whose part is not marked yet
    QTimer historyWait;       //!< waits for the history's report of a refusal
    // Counted up in steps of 10 by runFinished() until it reaches kHistoryReportWaitMs.
    int historyWaitedMs = 0;
};

Station::Station(const Config& config, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_stack(new Stack)
{
    // The station saves the document after each run, with its locks kept.
    printRun().setKeepLocksAfterStop(true);
    Doc::DocTransformData::registerMetaTypes();
    // A monotonic clock for the marks per minute, unaffected by changes of the system time.
    m_clock.start();
}

Station::~Station()
{
    // The run has to end first, since its save needs the document that is closed next.
    shutdown();
    closeDocument();
}

// ---- documents ----

StationError Station::resolveJob(const QString& path, QString* canonical) const
{
    // Both the folder and the document are compared in canonical form, so a jobs folder that is
    // itself reached through a link still matches. The result is empty when the folder does not
    // exist.
    const QString jobs = QFileInfo(m_config.jobsFolder).canonicalFilePath();
    if (jobs.isEmpty())
        return {CodeNotFound, QStringLiteral("the jobs folder %1 does not exist").arg(m_config.jobsFolder)};
    if (path.isEmpty())
        return {CodeSyntax, QStringLiteral("LOAD wants a document of the jobs folder")};
    // Compares whole path elements: "a/../b" is refused, while a file named "a..b" is not.
    const QStringList parts = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return {CodeOutsideJobs, QStringLiteral("'%1' climbs out with '..'; name a document of the jobs folder %2")
                                     .arg(path, jobs)};
    // An absolute path is accepted here as long as it proves to lie within the folder below.
    const QString candidate = QDir::isAbsolutePath(path) ? path : QDir(jobs).filePath(path);
    const QFileInfo info(candidate);
    if (!info.exists())
        return {CodeNotFound, QStringLiteral("no such document in the jobs folder: %1").arg(path)};
    // Symbolic links are followed: a link that leads out of the folder is refused.
    *canonical = info.canonicalFilePath();
    // The added slash keeps a neighbour with the same beginning out: with the folder /jobs,
    // "/jobs2/a.vxdoc" does not match "/jobs/".
    if (!canonical->startsWith(jobs + QLatin1Char('/')))
        return {CodeOutsideJobs, QStringLiteral("'%1' is outside the jobs folder %2").arg(path, jobs)};
    if (!QFileInfo(*canonical).isFile())
        return {CodeNotFound, QStringLiteral("'%1' is not a document file").arg(path)};
    return {};
}

// A path that cannot be resolved leaves the present document loaded. Once openDocument() is
// reached the old one is closed, so a failure there leaves the station empty.
StationError Station::load(const QString& path)
{
    if (m_run)
        return {CodeBusy, QStringLiteral("a run is going; STOP it before LOAD")};
    QString canonical;
    const StationError resolved = resolveJob(path, &canonical);
    if (!resolved.ok())
        return resolved;
    const StationError opened = openDocument(canonical);
    // A document loaded by name has no job number; loadJob() sets its number after this call has
    // returned.
    if (opened.ok())
        m_jobNumber = 0;
    return opened;
}

StationError Station::loadJob(int number)
{
    if (number < 1)
        return {CodeOutOfRange, QStringLiteral("job number %1: job numbers start at 1").arg(number)};
    const QDir jobs(m_config.jobsFolder);
    // Leading zeros are allowed and no digit may follow: job 7 matches "7.vxdoc" and
    // "007-PLATE.vxdoc", but not "70.vxdoc".
    const QRegularExpression pattern(QStringLiteral("^0*%1(?!\\d)").arg(number));
    // Sorted by name, so the choice is the same each time when several files fit: the first one is
    // loaded, and if it fails no other is tried.
    const QStringList names = jobs.entryList({QStringLiteral("*.vxdoc")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (pattern.match(name).hasMatch()) {
            const StationError loaded = load(name);
            if (loaded.ok())
                m_jobNumber = number;
            return loaded;
        }
    }
    return {CodeNotFound, QStringLiteral("no document for job %1 in the jobs folder %2 (named %1.vxdoc or %1-NAME.vxdoc)")
                              .arg(number).arg(m_config.jobsFolder)};
}

StationError Station::openDocument(const QString& canonicalPath)
{
    closeDocument();
    // Locked before it is read, and while the station holds it: no other
    // run saves it in between.
    QString error;
    if (!printRun().lockDocument(canonicalPath, &error))
        return {CodeBusy, error};
    Doc::Document* document = m_stack->stack.openDocument(canonicalPath, &error);
    if (!document) {
        // The lock was taken for a document that did not open; kept, it would block other runs of
        // that file.
        printRun().releaseLocks();
        return {CodeInternal, error};
    }
    m_document = document;
    m_documentPath = canonicalPath;
    // Offset and counts belong to the document, so the new one starts unmoved and at 0 of 0.
    m_haveOffset = false;
    m_done = 0;
    m_total = 0;
    setState(QStringLiteral("ready"));
    loadRecentMarks();
    return {};
}

// Does nothing without a document. Callers make sure that no run is left, as a run works on this
// document. Replacing a document passes through "empty" before "ready".
void Station::closeDocument()
{
    if (!m_document)
        return;
    printRun().releaseLocks();
    App::Application::instance().closeDocument(m_document);
    m_document = nullptr;
    m_documentPath.clear();
    m_jobNumber = 0;
    setState(QStringLiteral("empty"));
}

QStringList Station::entityNames() const
{
    QStringList names;
    if (!m_document)
        return names;
    Doc::Storage* storage = m_document->storage();
    for (int id : storage->queryInfiniteDrawEntities()) {
        // Ids without an entity behind them are skipped.
        if (QSharedPointer<Doc::Entity> entity = storage->queryEntity(id))
            names << entity->name();
    }
    return names;
}

// ---- the next part ----

StationError Station::setText(const QString& entityName, const QString& text)
{
    if (!m_document)
        return {CodeNoDocument, QStringLiteral("no document loaded; LOAD one first")};
    if (m_run)
        return {CodeBusy, QStringLiteral("a run is going; SET applies between runs")};
    Doc::Storage* storage = m_document->storage();
    QSharedPointer<Doc::Entity> entity;
    // The first entity with this name wins; if several share it, the others keep their text.
    for (int id : storage->queryInfiniteDrawEntities()) {
        QSharedPointer<Doc::Entity> candidate = storage->queryEntity(id);
        if (candidate && candidate->name() == entityName) {
            entity = candidate;
            break;
        }
    }
    // Falls back to the id, with or without "#". A name goes first: for "12", an entity named 12
    // is chosen before the entity with id 12. The id must be in the draw list, not merely exist in
    // the storage.
    bool isNumber = false;
    const int id = QString(entityName).remove(QRegularExpression(QStringLiteral("^#"))).toInt(&isNumber);
    if (!entity && isNumber && storage->queryInfiniteDrawEntities().contains(id))
        entity = storage->queryEntity(id);
    if (!entity)
        return {CodeNotFound, QStringLiteral("no entity '%1' in %2 (entities: %3)")
                                  .arg(entityName, QDir::toNativeSeparators(m_documentPath),
                                       entityNames().join(QStringLiteral(", ")))};
    if (!entity->setTextData(0, QVariant(text)))
        return {CodeOutOfRange, QStringLiteral("entity '%1' takes no text").arg(entityName)};
    // Links to the entity show its new content at once.
    Doc::ContentLinks::resolve(storage);
    Core::ConsoleSingleton::instance()->log("Station::setText:: entity '%s' of %s set", qPrintable(entity->name()),
                                            qPrintable(m_documentPath));
    return {};
}

// Checks the values and then where the document would land, and stores the offset only if both
// hold; a refusal keeps the former offset. The placement takes effect at the next start().
StationError Station::setOffset(double x, double y, double angle)
{
    if (!m_document)
        return {CodeNoDocument, QStringLiteral("no document loaded; LOAD one first")};
    if (m_run)
        return {CodeBusy, QStringLiteral("a run is going; OFFSET applies between runs")};
    // NaN would slip through the comparisons with the limit, since they are all false for it, so
    // finiteness is tested separately.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kOffsetLimitMm || std::fabs(y) > kOffsetLimitMm)
        return {CodeOutOfRange, QStringLiteral("offset %1 %2 mm is not a position (within +-%3 mm)")
                                    .arg(x).arg(y).arg(kOffsetLimitMm, 0, 'g')};
    if (!std::isfinite(angle) || std::fabs(angle) > 360.0)
        return {CodeOutOfRange, QStringLiteral("angle %1 is not a turn of -360 to 360 degrees").arg(angle)};
    // The print document turns each copy about the field centre, then moves it.
    QTransform turn;
    // The order matters. With 90 degrees and an offset of 5, 0, the point (10, 0) turns to (0, 10)
    // and moves to (5, 10); moved first, it would end at (0, 15).
    turn.rotate(angle);
    const QTransform placement = turn * QTransform::fromTranslate(x, y);
    QRectF placed;
    for (int id : Print::PrintDocument::printEntityIDs(m_document)) {
        QSharedPointer<Doc::Entity> entity = m_document->storage()->queryEntity(id);
        if (!entity)
            continue;
        Core::PathVariant path = entity->pathVariant();
        path.transform(placement);
        placed = placed.united(path.boundingRect());
    }
    const double side = Core::Settings::instance()->runValue(Core::RunValue::lenRegion).toDouble(); // mm
    // The field is centred on the origin and gets 0.05 mm of tolerance on each side: a side of 110
    // mm allows coordinates up to 55.05.
    const double half = side / 2.0 + 0.05;
    // With nothing to print the rectangle stays invalid and every offset within the limits is
    // accepted.
    if (placed.isValid() && (placed.left() < -half || placed.top() < -half || placed.right() > half || placed.bottom() > half))
        return {CodeOutOfRange, QStringLiteral("offset %1 %2 mm turned %3 degrees puts the document at (%4, %5) to "
                                               "(%6, %7) mm, outside the field of %8 mm")
                                    .arg(x).arg(y).arg(angle)
                                    .arg(mm(placed.left()), mm(placed.top()), mm(placed.right()), mm(placed.bottom()))
                                    .arg(side)};
    // All zeros counts as no offset, and start() then sets no placement at all.
    m_haveOffset = x != 0.0 || y != 0.0 || angle != 0.0;
    m_offset[0] = x;
    m_offset[1] = y;
    m_offset[2] = angle;
    return {};
}

// ---- runs ----

void Station::start(int count, const StartAnswer& answer)
{
    // Refusals are answered at once, before anything is changed. After that the answer is given
    // either when begin() succeeds or, if the start is still undecided, by runFinished().
    if (!m_document) {
        answer({CodeNoDocument, QStringLiteral("no document loaded; LOAD one first")});
        return;
    }
    if (m_run) {
        answer({CodeBusy, QStringLiteral("a run is going (%1 of %2 marks); not queued").arg(m_done).arg(m_total)});
        return;
    }
    Core::Settings* settings = Core::Settings::instance();
    if (settings->value(Core::Setting::testPrint).toBool()) {
        answer({CodeNotAvailable, QStringLiteral("[Print] testPrint=true in %1 makes every run a test run, which counts "
                                                 "no marks; set it to false to mark")
                                      .arg(settings->settingsFilePath())});
        return;
    }
    // -1 stands for the document's own count and 0 for a run until stopped.
    if (count < -1 || count > 1000000000) {
        answer({CodeOutOfRange, QStringLiteral("count %1 is not 0 (until stopped) to 1000000000").arg(count)});
        return;
    }

    // From here on the station counts as busy, and stays so until runFinished() drops the run.
    m_run.reset(new Run);
    Run* run = m_run.get();
    run->docObject = m_document->storage()->queryDocObjectDirect();
    const Laser::PrintModeParams mode = run->docObject->printModeData();
    // Only this combination waits for a trigger per part; it decides between the states waiting
    // and marking.
    run->waitsForTrigger = mode.mode() == 0 && mode.staticParams().mode() == Laser::StaticPrintParams::TriggerStart;
    run->overrides.reset(new VxMark::RunOverrides(run->docObject.data()));
    // A document without a positive total is marked once, so -1 never turns into an endless run.
    if (count < 0)
        count = run->docObject->printCountData().total() > 0 ? run->docObject->printCountData().total() : 1;
    run->overrides->setMarks(count);
    // runFinished() saves the document itself, with the overrides at hand.
    settings->setRunValue(Core::RunValue::ignoreSaveDocAtStop, true);
    if (m_haveOffset) {
        // Handed over as a run value; runFinished() removes it, so the placement cannot leak into
        // a later run.
        const QList<Doc::DocTransformData> placements{Doc::DocTransformData(QPointF(m_offset[0], m_offset[1]), m_offset[2])};
        settings->setRunValue(Core::RunValue::transform, QVariant::fromValue(placements));
    }
    // Null unless the board is simulated. The simulation begins each run with an empty field and
    // fresh statistics.
    if (Laser::Sim::SimBoard* board = VxMark::PrintStack::simBoard()) {
        board->setKeepStrokes(false);
        board->clearField();
        board->resetStatistics();
    }
    run->history.reset(new VxMark::HistoryAnswers(m_config.allowDuplicates));
    run->history->noteFiles();
    // Takes the final count, after -1 has been replaced above.
    run->progress.reset(new VxMark::MarkProgress(stdout, false, count));
    // Before the session, which shows the marks; none when runs do not save.
    run->journal.reset(new Print::MarkJournal(settings->value(Core::Setting::enablePrintSave).toBool() ? m_document : nullptr));
    run->session.reset(new VxMark::MarkSession(count, run->progress.get(), nullptr));
    // Runs for each mark. The counts and lists are updated before marked() is emitted, so a
    // listener that asks for status() already sees this mark.
    connect(run->session.get(), &VxMark::MarkSession::marked, this, [this](int done, const QString& contents) {
        m_done = done;
        m_recent.append({QDateTime::currentDateTimeUtc(), done, contents, m_config.name});
        while (m_recent.size() > RecentMarksKept)
            m_recent.removeFirst();
        const qint64 now = m_clock.elapsed();
        m_lastMinute.append(now);
        // Marks older than 60000 ms are dropped from the front, which keeps the list as short as
        // one minute's marks.
        while (!m_lastMinute.isEmpty() && now - m_lastMinute.first() > 60000)
            m_lastMinute.removeFirst();
        emit marked(done, contents);
        // A part waits for its trigger again; the last one ends the run instead.
        if (m_run && !m_run->ending && m_run->waitsForTrigger && (m_total == 0 || done < m_total)) {
            // A part may be marked without trigger() having been called, so the count is held at 0
            // and not allowed to go negative.
            m_run->triggersPending = qMax(0, m_run->triggersPending - 1);
            setState(runState());
        }
    });
    // Not inside the session's own signal: the run is deleted at its end.
    connect(run->session.get(), &VxMark::MarkSession::finished, this,
            [this] { QTimer::singleShot(0, this, &Station::runFinished); });
    // Reset before begin(), so that the figures shown with the new state are not those of the
    // previous run.
    m_done = 0;
    m_total = count;
    setState(runState());
    if (run->session->begin()) {
        answer({});
        return;
    }
    // Neither started nor refused yet: runFinished() will call the answer with the outcome of the
    // run.
    m_pendingAnswer = answer;
}

// Only asks for the stop. The run is still there on return, and its end is announced by
// runEnded(). A run that is already saving counts as over.
StationError Station::stop()
{
    if (!m_run || m_run->ending)
        return {CodeNotMarking, QStringLiteral("no run is going")};
    // Set before the session is stopped, because errorOfRun() uses it to tell a wanted stop from a
    // stop key or input.
    m_run->stopAsked = true;
    setState(QStringLiteral("stopping"));
    m_run->session->stop(VxMark::MarkSession::Stopped);
    return {};
}

// Works with the simulated board only. The board gets the trigger in any run, but it is counted
// only where each part waits for one and no stop has been asked for.
StationError Station::trigger()
{
    Laser::Sim::SimBoard* board = VxMark::PrintStack::simBoard();
    if (!board)
        return {CodeNotAvailable, QStringLiteral("this board takes its trigger on its input only")};
    if (!m_run || m_run->ending)
        return {CodeNotMarking, QStringLiteral("no run is going; START one that waits for a trigger")};
    board->trigger();
    if (m_run->waitsForTrigger && !m_run->stopAsked) {
        ++m_run->triggersPending;
        setState(runState());
    }
    return {};
}

// Leaves only the error state; the last error's code and text stay in status(). In other states it
// does nothing and still succeeds.
StationError Station::acknowledge()
{
    if (m_state == QLatin1String("error"))
        setState(m_document ? QStringLiteral("ready") : QStringLiteral("empty"));
    return {};
}

// Turns the session's outcome into one error, or none for a run that finished, was interrupted or
// was stopped on request. It reads the session and the history, so it has to be called before the
// run is deleted.
StationError Station::errorOfRun() const
{
    const VxMark::MarkSession& session = *m_run->session;
    // Tested before the outcome, since a board that may still be marking matters more than how the
    // run ended.
    if (session.stopFailed())
        return {PrintRefusalBase + Print::PrintErr::StopMarkErr,
                QStringLiteral("the print did not stop; the board may still be marking")};
    switch (session.outcome()) {
    case VxMark::MarkSession::Finished:
    case VxMark::MarkSession::Interrupted:
        return {};
    case VxMark::MarkSession::Refused:
        // The history's explanation goes first, because it names the duplicate where the print's
        // own error is more general.
        if (m_run->history->explainedRefusal())
            return {CodeDuplicate, m_run->history->explanation()};
        if (session.error() != Print::PrintErr::NoErr) {
            QString text = QString::fromLatin1(Print::PrintErr::describe(session.error()));
            if (!session.errorText().isEmpty())
                text += QStringLiteral(": ") + session.errorText();
            // Print errors are shifted by the base, so that the front ends get them in one number
            // range with the station's own codes.
            return {PrintRefusalBase + static_cast<int>(session.error()), text};
        }
        return {PrintRefusalBase + Print::PrintErr::StartPrintRefused,
                QStringLiteral("the print did not start (the controller is busy or the laser reports an alarm)")};
    case VxMark::MarkSession::Stopped:
        // A duplicate is reported even if a stop was asked for as well.
        if (m_run->history->explainedRefusal())
            return {CodeDuplicate, m_run->history->explanation()};
        if (m_run->stopAsked)
            return {};
        return {CodeRunStopped, QStringLiteral("the print stopped after %1 marks (stop key or forbid input)")
                                    .arg(session.marksDone())};
    case VxMark::MarkSession::Rejected:
        return {CodeRunStopped, QStringLiteral("a mark failed its check after %1 marks").arg(session.marksDone())};
    }
    return {};
}

// Ends the run: waits for a late history report, saves, works out the error, deletes the run, then
// informs everyone. It may be entered several times for one run because of the waiting.
void Station::runFinished()
{
    if (!m_run || m_run->ending)
        return;
    Run* run = m_run.get();
    // A history problem is reported a little after the refusal it caused.
    if (run->session->outcome() != VxMark::MarkSession::Finished && !run->history->explainedRefusal()
        && Print::HistoryRecordManager::instance() && Print::HistoryRecordManager::instance()->hasPendingNotification()
        && run->historyWaitedMs < kHistoryReportWaitMs) {
        run->historyWaitedMs += 10;
        QTimer::singleShot(10, this, &Station::runFinished);
        return;
    }
    // From here stop() and trigger() report that no run is going, while start() and load() are
    // still refused as busy.
    run->ending = true;
    Core::Settings* settings = Core::Settings::instance();
    // Placements a refused start left unused belong to no later run.
    settings->removeRunValue(Core::RunValue::transform);
    QString saveText;
    QTextStream saveErr(&saveText);
    // Needs the overrides, so it comes before the run is deleted.
    const bool saved = VxMark::saveDocument(saveErr, m_document, run->overrides.get(), settings);
    StationError error = errorOfRun();
    // A failed save is reported only when the run itself had no error; otherwise the run's error
    // stands.
    if (!saved && error.ok())
        error = {CodeInternal, saveText.trimmed()};
    // Copied now, as the session goes with the run.
    const bool started = run->session->started();
    // Moved out and cleared, so that one start is never answered twice.
    StartAnswer answer = std::move(m_pendingAnswer);
    m_pendingAnswer = nullptr;
    // Deleted before the reports below, so that those who receive them find isMarking() false and
    // may load or start again.
    m_run.reset();
    // A run that ended without an error but never started, for instance when stopped too early,
    // must not be answered as a success.
    if (error.ok() && !started)
        error = {PrintRefusalBase + Print::PrintErr::StartPrintRefused, QStringLiteral("the print did not start")};
    if (!error.ok()) {
        m_lastError = error;
        Core::ConsoleSingleton::instance()->log("Station::runFinished:: ERR %d %s", error.code, qPrintable(error.text));
    }
    // The starter's answer, the error, then the state: in that order on every line.
    if (answer)
        answer(error);
    if (!error.ok())
        emit errorRaised(error.code, error.text);
    // An error is shown until someone acknowledges it (ACK, the page, Modbus
    // error reset) or a new run or document replaces it.
    setState(!m_document ? QStringLiteral("empty") : error.ok() ? QStringLiteral("ready") : QStringLiteral("error"));
    emit runEnded();
}

// Blocks until the run has ended and its save has been tried; without a run it returns at once.
void Station::shutdown()
{
    if (!m_run)
        return;
    // A session that has finished already has its runFinished() call queued, so only the waiting
    // remains.
    if (!m_run->ending && !m_run->session->isFinished()) {
        m_run->stopAsked = true;
        setState(QStringLiteral("stopping"));
        m_run->session->stop(VxMark::MarkSession::Stopped);
    }
    QEventLoop loop;
    connect(this, &Station::runEnded, &loop, &QEventLoop::quit);
    // Tested again because the run might have ended during stop(); runEnded() would then have
    // passed and the loop would never quit.
    if (m_run)
        loop.exec();
}

// ---- what the front ends show ----

void Station::setState(const QString& state)
{
    // Repeating the present state prints nothing and emits nothing, so callers may set it freely.
    if (state == m_state)
        return;
    m_state = state;
    std::fprintf(stdout, "state: %s\n", qPrintable(state));
    // Output to a pipe is buffered in blocks; without the flush a reader would see the state late.
    std::fflush(stdout);
    emit stateChanged(state);
}

// Needs a run. A requested stop hides both other states, so a late mark cannot turn "stopping"
// back into "marking".
QString Station::runState() const
{
    if (m_run->stopAsked)
        return QStringLiteral("stopping");
    if (m_run->waitsForTrigger && m_run->triggersPending == 0)
        return QStringLiteral("waiting");
    return QStringLiteral("marking");
}

bool Station::isMarking() const
{
    // Also true while a stop is under way and while the document is being saved.
    return m_run != nullptr;
}

QString Station::stateName() const
{
    return m_state;
}

StationStatus Station::status() const
{
    StationStatus s;
    s.state = m_state;
    s.document = m_documentPath;
    s.done = m_done;
    s.total = m_total;
    s.jobNumber = m_jobNumber;
    // Without an offset the fields keep the defaults of StationStatus.
    if (m_haveOffset) {
        s.offsetX = m_offset[0];
        s.offsetY = m_offset[1];
        s.angle = m_offset[2];
    }
    s.lastErrorCode = m_lastError.code;
    s.lastErrorText = m_lastError.text;
    s.laserReady = Core::Settings::instance()->runValue(Core::RunValue::laserStatusOK).toBool();
    const qint64 now = m_clock.elapsed();
    int recent = 0;
    // The times are in ascending order, so counting from the newest can end at the first one older
    // than a minute. Nothing is removed here; after a pause the rate falls to 0 although old times
    // are still in the list.
    for (auto t = m_lastMinute.crbegin(); t != m_lastMinute.crend() && now - *t <= 60000; ++t)
        ++recent;
    s.marksPerMinute = recent;
    // Once printing has started the print run knows what comes next; before that, the present
    // contents of the printable entities are shown.
    if (m_run && m_run->session->started()) {
        s.nextContents = joinContents(printRun().nextContents());
    } else if (m_document) {
        QStringList texts;
        for (int id : Print::PrintDocument::printEntityIDs(m_document)) {
            QSharedPointer<Doc::Entity> entity = m_document->storage()->queryEntity(id);
            const QString text = entity ? entity->contentText() : QString();
            if (!text.isEmpty())
                texts << text;
        }
        s.nextContents = texts.join(QStringLiteral(" | "));
    }
    return s;
}

QList<StationMark> Station::recentMarks(int n) const
{
    // The newest marks are at the end: n = 2 of 5 returns the last two, oldest first. A larger n
    // returns them all.
    return n >= m_recent.size() ? m_recent : m_recent.mid(m_recent.size() - n);
}

QList<StationHit> Station::find(const QString& content, StationError* error) const
{
    QList<StationHit> hits;
    *error = {};
    Print::HistoryRecordManager* history = Print::HistoryRecordManager::instance();
    if (!m_document || !history) {
        *error = {CodeNoDocument, QStringLiteral("no document loaded; FIND searches the history files of its entities")};
        return hits;
    }
    const QStringList files = historyFiles();
    for (const QString& file : qAsConst(files)) {
        QList<Print::HistoryRow> rows;
        QString readError;
        // The first unreadable file ends the search. The hits found so far are returned along with
        // the error, so callers have to check it.
        if (!Print::HistoryFileReader::find(file, content, &rows, &readError)) {
            *error = {CodeInternal, QStringLiteral("cannot read %1: %2").arg(file, readError)};
            return hits;
        }
        for (const Print::HistoryRow& row : qAsConst(rows))
            hits.append({file, row.content, row.date, row.time});
    }
    return hits;
}

} // namespace Serve
