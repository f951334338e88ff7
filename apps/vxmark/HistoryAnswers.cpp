/*
 * Answers the history manager's callbacks during a run and reports afterwards where the records
 * went. An object is registered as listener from construction to destruction. The first problem,
 * or a refused duplicate, sets m_explained and its text, and problem reports after that are
 * dropped. For a skipped duplicate, m_skipping carries the old content from the attempt to the
 * callback that ends it. noteFiles() must run before the run, because reportFiles() subtracts its
 * row counts from those found later; with a history server, the manager's tallies are reported
 * instead.
 */
#include "HistoryAnswers.h"

#include "app/Application.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "print/history/HistoryFileReader.h"
#include "print/history/HistoryRecordManager.h"
#include "print/history/HistoryRecorder.h"
#include "print/history/HistoryServer.h"
#include "print/history/HistoryStorePg.h"
#include "print/document/PrintDocument.h"
#include "print/terminal/PrintTerminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace VxMark {

namespace {

Print::HistoryRecordManager* manager()
{
    return Print::HistoryRecordManager::instance();
}

// Null when the application is not initialised or no document is active, so callers have to test
// the result.
QSharedPointer<Doc::Entity> liveEntity(int entityID)
{
    if (!App::Application::isInitialised())
        return {};
    Doc::Document* document = App::Application::instance().activateDocument();
    return document ? document->storage()->queryEntity(entityID) : QSharedPointer<Doc::Entity>();
}

// The temporary stream is destroyed at the end of the statement and writes out its buffer then, so
// each line leaves at once.
void line(FILE* stream, const QString& text)
{
    QTextStream(stream) << "vxmark: history: " << text << "\n";
}

} // namespace

// Without a history manager the object is not registered and gets no callbacks from it.
HistoryAnswers::HistoryAnswers(bool allowDuplicates)
    : m_allowDuplicates(allowDuplicates)
{
    if (manager())
        manager()->addRecordListener(this);
}

// The manager is asked for again, as it may be gone by now. Unregistering keeps it from calling a
// destroyed listener.
HistoryAnswers::~HistoryAnswers()
{
    if (manager())
        manager()->removeRecordListener(this);
}

// Runs the event loop, because the report is deferred and a plain sleep would not let it arrive.
// It ends as soon as nothing is pending, when the time is up, or when there is no manager.
void HistoryAnswers::waitForPendingReport(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (manager() && manager()->hasPendingNotification() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

namespace {

// A file whose summary cannot be read counts as 0 rows. A file that does not exist before the run
// therefore has all its later rows counted as new.
qint64 rowsOf(const QString& path)
{
    Print::HistoryFileSummary summary;
    QString error;
    return Print::HistoryFileReader::summary(path, &summary, &error) ? summary.rows : 0;
}

} // namespace

// Starts from an empty list on each call, so the counts of an earlier run do not remain. Only
// entities the manager says are recorded contribute, and each file is noted once even when several
// entities write to it.
void HistoryAnswers::noteFiles()
{
    m_files.clear();
    Doc::Document* document = App::Application::isInitialised() ? App::Application::instance().activateDocument() : nullptr;
    if (!document || !manager())
        return;
    for (int id : Print::PrintDocument::printEntityIDs(document)) {
        const QSharedPointer<Doc::Entity> entity = document->storage()->queryEntity(id);
        if (!entity || !manager()->entityIsRecorded(entity.data()))
            continue;
        const QString path = manager()->entityFilePath(entity.data());
        // An empty path is treated as already known and so skipped.
        bool known = path.isEmpty();
        for (const auto& f : qAsConst(m_files))
            known = known || f.first == path;
        if (known)
            continue;
        // The whole chain: a full file continues in a follow-on file.
        const QStringList chain = Print::HistoryFileReader::followOnChain(path);
        // When no chain is returned the path itself is noted, so the file still has an entry to
        // compare with after the run. Chains of two entities can overlap, hence the second check
        // for each file.
        for (const QString& file : chain.isEmpty() ? QStringList{path} : chain) {
            bool noted = false;
            for (const auto& f : qAsConst(m_files))
                noted = noted || f.first == file;
            if (!noted)
                m_files.append(qMakePair(file, rowsOf(file)));
        }
    }
}

// New records are the rows now less the rows noted: 120 before and 125 now gives "5 new records"
// and "125 in all".
void HistoryAnswers::reportFiles(QTextStream& out) const
{
    if (Print::HistoryServer::configured()) {
        reportServer(out);
        return;
    }
    // Files of the noted chains made during the run (a follow-on file) count too.
    QList<QPair<QString, qint64>> files = m_files;
    for (const auto& f : m_files) {
        // The chain is read again because it may have grown. A file found only now gets 0 rows
        // before the run, so all its rows count as new.
        for (const QString& file : Print::HistoryFileReader::followOnChain(f.first)) {
            bool noted = false;
            for (const auto& g : qAsConst(files))
                noted = noted || g.first == file;
            if (!noted)
                files.append(qMakePair(file, qint64(0)));
        }
    }
    for (const auto& f : qAsConst(files)) {
        if (!QFileInfo::exists(f.first))
            continue;
        // The first noted file is reported even with 0 new records, so that a run that recorded
        // nothing still gets a line if that file exists. first() has an element here, because
        // files can only be non-empty when m_files is.
        const qint64 now = rowsOf(f.first);
        // A file of the chain that this run did not touch says nothing.
        if (now == f.second && f.first != m_files.first().first)
            continue;
        out << "  history: " << (now - f.second) << " new records in " << QDir::toNativeSeparators(f.first) << " ("
            << now << " in all; vxmark history info " << QDir::toNativeSeparators(f.first) << ")\n";
    }
}

// Writes one line for each tally the manager kept. Contents claimed but not marked, and numbers
// drawn but not claimed, are listed so that gaps in the history can be explained.
void HistoryAnswers::reportServer(QTextStream& out) const
{
    if (!manager())
        return;
    const QString url = Print::HistoryServer::url();
    for (const Print::HistoryServerTally& t : manager()->lastServerTallies()) {
        out << "  history: " << t.marked << " new records in " << t.location;
        if (!t.claimed.isEmpty())
            out << "; claimed and not marked: '" << t.claimed.join(QStringLiteral("', '")) << "'";
        if (!t.drawn.isEmpty())
            out << "; drawn and not claimed: " << t.drawn.join(QStringLiteral(", "));
        const QString& name = t.history;
        Print::HistoryStorePg store(url, name);
        // -1 stands for no connection, so that a history with 0 rows still counts as an answer.
        const qint64 rows = store.isConnected() ? store.rowCount() : -1;
        if (rows >= 0)
            out << " (" << rows << " in all; vxmark history info " << name << " --history-server " << url << ")\n";
        else
            out << " (the server does not answer: " << store.errorText() << ")\n";
    }
}

// Each text uses the two-argument arg(), which fills both places in one pass, so a "%2" inside a
// file or entity name is not replaced in turn. The order of file and entity differs between the
// texts and must match their place numbers.
QString HistoryAnswers::problemText(int code, const QString& entity, const QString& file)
{
    // On a server the causes named further down, such as a missing folder or a read-only file, do
    // not apply, so this code gets its own text first.
    if (Print::HistoryServer::configured() && code == Print::HistoryRecorder::DatabaseNotOpen)
        return QStringLiteral("cannot use %1 for entity '%2'").arg(file, entity);
    switch (code) {
    case Print::HistoryRecorder::CounterFailed:
        return QStringLiteral("the shared counter of entity '%1' gave no value (%2)").arg(entity, file);
    case Print::HistoryRecorder::NoOutputPath:
        return QStringLiteral("entity '%1' records its contents but names no history file").arg(entity);
    case Print::HistoryRecorder::DatabaseNotOpen:
        return QStringLiteral("cannot open %1 for entity '%2' for writing (missing folder, read-only, locked by "
                              "another program, or not a history file)").arg(file, entity);
    case Print::HistoryRecorder::WriteFailed:
        return QStringLiteral("could not write the record of entity '%1' to %2").arg(entity, file);
    case Print::HistoryRecorder::NoNextFile:
        return QStringLiteral("%1 is full and is gone, so no follow-on file can be named (entity '%2')").arg(file, entity);
    case Print::HistoryRecorder::RemoveFailed:
        return QStringLiteral("could not delete the oldest records of the full file %1 (entity '%2')").arg(file, entity);
    default:
        return QStringLiteral("problem with %1 (entity '%2')").arg(file, entity);
    }
}

// Falls back to the number, such as "#12", when the entity is gone or has no name.
QString HistoryAnswers::entityName(int entityID) const
{
    const QSharedPointer<Doc::Entity> entity = liveEntity(entityID);
    if (!entity)
        return QStringLiteral("#%1").arg(entityID);
    return entity->name().isEmpty() ? QStringLiteral("#%1").arg(entityID) : entity->name();
}

QString HistoryAnswers::entityText(int entityID) const
{
    const QSharedPointer<Doc::Entity> entity = liveEntity(entityID);
    return entity ? entity->contentText() : QString();
}

// Names the place of the manager's last record: the history and server address when a server is
// configured, else the file path.
QString HistoryAnswers::fileName() const
{
    if (!manager())
        return QString();
    if (Print::HistoryServer::configured())
        return QStringLiteral("history '%1' on %2")
            .arg(Print::HistoryServer::historyName(manager()->lastFilePath()), Print::HistoryServer::url());
    return QDir::toNativeSeparators(manager()->lastFilePath());
}

// Takes the first row found for the content. Any failure on the way, be it no manager, no
// connection or no row, ends in the plain "already recorded", so the caller's sentence is complete
// in each case.
QString HistoryAnswers::firstMarked(const QString& content) const
{
    if (!manager())
        return QStringLiteral("already recorded");
    const QString file = manager()->lastFilePath();
    if (Print::HistoryServer::configured()) {
        Print::HistoryStorePg store(Print::HistoryServer::url(), Print::HistoryServer::historyName(file));
        QList<Print::HistoryStoreRow> rows;
        if (!store.isConnected() || !store.find(content, &rows) || rows.isEmpty())
            return QStringLiteral("already recorded");
        const Print::HistoryStoreRow& first = rows.first();
        // A row on the server can be claimed without being marked, and the text keeps the two
        // apart.
        return QStringLiteral("first %1 on %2 at %3 by station %4")
            .arg(first.state == QLatin1String("marked") ? QStringLiteral("marked") : QStringLiteral("claimed"),
                 first.date, first.time, first.station);
    }
    // The content may be in an earlier file of the follow-on chain.
    for (const QString& f : Print::HistoryFileReader::followOnChain(file)) {
        QList<Print::HistoryRow> rows;
        QString error;
        // A file that cannot be read is passed over like one without the content, and the search
        // goes on along the chain.
        if (!Print::HistoryFileReader::find(f, content, &rows, &error) || rows.isEmpty())
            continue;
        const Print::HistoryRow& first = rows.first();
        // Comparing QFileInfo objects compares the files and not the spelling of their paths. The
        // addition appears only when the row is in another file than the current one.
        const QString where = QFileInfo(f) == QFileInfo(file)
            ? QString()
            : QStringLiteral(" (in %1 of its follow-on chain)").arg(QDir::toNativeSeparators(f));
        if (first.date.isEmpty())
            return QStringLiteral("first marked at an unrecorded time (row %1)").arg(first.id) + where;
        return QStringLiteral("first marked on %1 at %2").arg(first.date, first.time) + where;
    }
    return QStringLiteral("already recorded");
}

// Does nothing unless the terminal is printing, so a problem reported before or after the run
// stops nothing.
void HistoryAnswers::stopRun()
{
    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    if (terminal && terminal->printStatus() == Print::PrintStatus::Printing)
        terminal->stopPrint();
}

// Keeps the first problem as the explanation, prints it and stops the run. A refused duplicate
// also sets m_explained, so a report that follows the refusal adds no second line.
void HistoryAnswers::updateHistoryRecordListener(int code, const QVariant& data)
{
    // Two reports of one failed write (after the mark and at the next check)
    // make one line.
    if (m_explained)
        return;
    m_explained = true;
    const int entity = manager() ? manager()->lastEntityID() : -1;
    // A file refused when it opened comes with what is wrong with it.
    const QString detail = data.toString();
    m_explanation = problemText(code, entityName(entity), fileName()) + (detail.isEmpty() ? QString() : ": " + detail)
                    + QStringLiteral(" (code %1)").arg(code);
    line(stderr, m_explanation);
    stopRun();
}

// A first part of 0 or less means that the duplicate is not one shared within a mark.
QString HistoryAnswers::sharedParts() const
{
    const QPair<int, int> parts = manager() ? manager()->lastSharedParts() : qMakePair(0, 0);
    if (parts.first <= 0)
        return QString();
    return QStringLiteral("goes to parts %1 and %2 of one mark").arg(parts.first).arg(parts.second);
}

// Returning true lets the duplicate be marked again, false refuses it. The history is searched for
// the first marking only when the content is not shared between parts.
bool HistoryAnswers::updateHistoryRecordDuplicateErr(int entityID, const QVariant& content)
{
    const QString text = content.toString();
    // A content two parts of the mark share is not (yet) in the file.
    const QString shared = sharedParts();
    const QString where = shared.isEmpty()
        ? QStringLiteral("'%1' of entity '%2' is already in %3, %4")
              .arg(text, entityName(entityID), fileName(), firstMarked(text))
        : QStringLiteral("'%1' of entity '%2' %3").arg(text, entityName(entityID), shared);
    // An allowed duplicate goes to stdout and leaves m_explained unset, so explainedRefusal()
    // stays false and later problems are still reported.
    if (m_allowDuplicates) {
        line(stdout, where + QStringLiteral("; marked again (--allow-duplicates)"));
        return true;
    }
    m_explained = true;
    m_explanation = where + QStringLiteral("; refused (--allow-duplicates marks it again) (code %1)")
                                .arg(Print::HistoryRecorder::DuplicateContent);
    line(stderr, m_explanation);
    return false;
}

// Called when the search for an unused content has failed. The answer works as in
// updateHistoryRecordDuplicateErr().
bool HistoryAnswers::updateHistoryRecordSkipDuplicateErr(int entityID, const QVariant& content)
{
    const QString text = content.toString();
    const QString shared = sharedParts();
    const QString where = shared.isEmpty()
        ? QStringLiteral("entity '%1' found no content that is not yet in %2; the last one tried, '%3', is there, %4")
              .arg(entityName(entityID), fileName(), text, firstMarked(text))
        : QStringLiteral("entity '%1' found no content that the parts of one mark do not share; the last one tried, "
                         "'%2', %3")
              .arg(entityName(entityID), text, shared);
    // No replacement was found, so the content kept for the "skipped" line is dropped, whichever
    // answer follows.
    m_skipping.remove(entityID);
    if (m_allowDuplicates) {
        line(stdout, where + QStringLiteral("; marked again (--allow-duplicates)"));
        return true;
    }
    m_explained = true;
    m_explanation = where + QStringLiteral("; refused (code %1)").arg(Print::HistoryRecorder::SkipDuplicateFailed);
    line(stderr, m_explanation);
    return false;
}

// Keeps the duplicate for the line printed when skipping ends. A further call for the same entity
// replaces the content kept before.
bool HistoryAnswers::updateHistoryRecordTrySkipDuplicate(int entityID, const QVariant& content)
{
    m_skipping.insert(entityID, content.toString());
    return true;
}

// take() also removes the entry, so it cannot turn up in a later skip. The content being marked
// instead is read from the entity at this moment.
void HistoryAnswers::updateHistoryRecrodSkipDuplicateFinished(int entityID)
{
    const QString skipped = m_skipping.take(entityID);
    line(stdout, QStringLiteral("skipped '%1' of entity '%2' (already in %3); marking '%4' instead")
                     .arg(skipped, entityName(entityID), fileName(), entityText(entityID)));
    // The advanced serial is saved with the document, so the next run does
    // not start from the duplicate again.
    if (App::Application::isInitialised()) {
        if (Doc::Document* document = App::Application::instance().activateDocument())
            document->setUpdated(true);
    }
}

} // namespace VxMark
