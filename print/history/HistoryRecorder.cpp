// A run's history file: schema, duplicate checks, saves and follow-on files.
// The CSV export is in HistoryRecorderCsv.cpp, the other files of the
// follow-on chain in HistoryRecorderChain.cpp; all open their connections
// through HistorySqlite.
#include "print/history/HistoryRecorder.h"

#include "print/history/HistoryRecordManager.h"
#include "print/history/HistoryServer.h"
#include "print/history/HistorySqlite.h"
#include "print/document/PrintDocument.h"

#include "core/ConsoleSingleton.h"
#include "core/HistoryRecordData.h"
#include "core/Settings.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/EntityInfoRegistry.h"
#include "doc/Storage.h"
#include "laser/PrintModeParams.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QTextCodec>
#include <QTextStream>
#include <QVariant>

#include <sqlite3.h>
#include <time.h>

namespace Print {

namespace {

// Console calls take constData() of the returned temporary; it lives until the end of the full
// expression, so the pointer holds for the call and must not be stored.
QByteArray local8(const QString& text)
{
    return text.toLocal8Bit();
}

//! The local time of a record. QDateTime::currentDateTime() reads the time
//! zone file again on every call (a third of a record's time); localtime_r
//! uses the rules the C library has loaded, and is exact across a change of
//! the offset (daylight saving).
QDateTime recordTime()
{
    // The result carries local clock fields under a UTC label: at 12:00:00 UTC with an offset of
    // 3600 s it reads 13:00:00. It suits formatting and comparing seconds, not use as a true
    // instant.
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const time_t seconds = time_t(nowMs / 1000);
    struct tm local = {};
    if (!localtime_r(&seconds, &local))
        return QDateTime::currentDateTime();
    return QDateTime::fromMSecsSinceEpoch(nowMs + qint64(local.tm_gmtoff) * 1000, Qt::UTC);
}


bool settingBool(const Core::SettingKey& key)
{
    return Core::Settings::instance()->value(key).toBool();
}

// A value that does not convert to a number comes back as 0, as QVariant::toInt() does.
int settingInt(const Core::SettingKey& key)
{
    return Core::Settings::instance()->value(key).toInt();
}

} // namespace

// A failed open does not throw; it leaves a state other than NoError, so a caller has to look at
// recordState() after construction.
HistoryRecorder::HistoryRecorder(int savePeriodType, int periodValue, int duplicateCheckRange, const QString& path)
    : m_savePeriodType(savePeriodType)
    , m_periodValue(periodValue)
    , m_duplicateCheckRange(duplicateCheckRange)
    , m_filePath(path)
{
    openDatabase(path);
}

HistoryRecorder::~HistoryRecorder()
{
    m_state = NoError;
    m_recordEntityIDs.clear();
    // The prepared queries are released before the connection closes, because a live QSqlQuery
    // still holds a statement on it.
    m_countQuery = QSqlQuery();
    m_insertQuery = QSqlQuery();
    m_database.close();
    closeChain();
}

void HistoryRecorder::openDatabase(const QString& path)
{
    // With a server configured neither a local file nor a SQLite connection is made here, which is
    // why the other methods test m_server before m_database.isOpen().
    if (HistoryServer::configured()) {
        openServer(path);
        return;
    }
    // Also for a file that exists: one left without its schema (a process
    // killed while it made the file leaves it empty) gets it; a file with
    // any table is left as it is.
    makeRecordFile(path);
    m_countQuery = QSqlQuery();
    m_insertQuery = QSqlQuery();
    // Named after the full path: two files of the same name in different
    // folders must never share a connection.
    m_database = HistorySqlite::connection(QStringLiteral("HISTORYRECORD:") + QFileInfo(path).absoluteFilePath());
    // Connect options only take effect when they are set before open().
    m_database.setConnectOptions(HistorySqlite::connectOptions(false));
    m_database.setDatabaseName(path);
    if (!m_database.open()) {
        Core::ConsoleSingleton::instance()->error("HistoryRecorder::HistoryRecorder::initial database failed:: %s.",
                                                  local8(m_database.lastError().text()).constData());
        m_errorText = m_database.lastError().text();
        m_state = DatabaseNotOpen;
    }
    // saveRow() compares this count with the row limit and then keeps it up to date itself, so it
    // has to be read anew for each file opened.
    m_recordCount = m_database.isOpen() ? countRows() : -1;
    if (m_state != NoError)
        return;
    // A damaged file or one of another schema would take the run and fail
    // at its first record, after the first mark: refuse it before that, and
    // before anything is written to it.
    const QStringList damage = HistorySqlite::damage(m_database, false);
    if (!damage.isEmpty()) {
        m_errorText = damage.join(QStringLiteral("; "));
        Core::ConsoleSingleton::instance()->error("HistoryRecorder::openDatabase::damaged:: %s,%s.",
                                                  local8(m_errorText).constData(), local8(path).constData());
        m_state = DatabaseNotOpen;
        m_database.close();
        return;
    }
    if (!openChain(path))
        return;
    HistorySqlite::applyDurability(m_database);
    // A file that cannot take a write (read-only, locked by another process,
    // not a database) would only fail after the first mark: refuse it here.
    QString error;
    if (!probeWritable(&error)) {
        Core::ConsoleSingleton::instance()->error("HistoryRecorder::openDatabase::not writable:: %s,%s.",
                                                  local8(error).constData(), local8(path).constData());
        m_errorText = error;
        m_state = DatabaseNotOpen;
        m_database.close();
        return;
    }
    // Reached only when every check above has passed; the duplicate count and the insert have no
    // prepared statement before this.
    prepareStatements();
}

bool HistoryRecorder::probeWritable(QString* error)
{
    QSqlQuery query(m_database);
    // BEGIN IMMEDIATE asks for the write lock at once. A plain BEGIN would put that off until the
    // first write and would not notice another process holding the lock.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *error = query.lastError().text();
        return false;
    }
    query.finish();
    // A write statement that changes nothing: fails on a read-only file or a
    // missing table, and is rolled back anyway.
    QSqlQuery probe(m_database);
    const bool ok = probe.exec(QStringLiteral("DELETE FROM markLog WHERE 0"));
    if (!ok)
        *error = probe.lastError().text();
    // Finished before the ROLLBACK, so that no statement is still active on the connection when
    // the transaction ends.
    probe.finish();
    query.exec(QStringLiteral("ROLLBACK"));
    query.finish();
    return ok;
}

void HistoryRecorder::prepareStatements()
{
    m_countQuery = QSqlQuery(m_database);
    // A count is read with a single next(), so the query needs no cached rows to step back to.
    m_countQuery.setForwardOnly(true);
    m_countQuery.prepare(QStringLiteral("SELECT COUNT(*) FROM markLog WHERE content = ?"));
    m_insertQuery = QSqlQuery(m_database);
    // The placeholders are bound by position in saveRow(): type, name, content, date, time. A
    // change to the column order has to be made in both places.
    m_insertQuery.prepare(QStringLiteral("INSERT INTO markLog (id,type,name,content,date,time) VALUES (NULL,?,?,?,?,?)"));
}

void HistoryRecorder::addEntityID(int id)
{
    // An identifier added twice keeps its first position; documentEntities() returns the entities
    // in this order.
    if (!m_recordEntityIDs.contains(id))
        m_recordEntityIDs.append(id);
}

void HistoryRecorder::clearDuplicateState()
{
    if (m_state == DuplicateContent || m_state == SkipDuplicateFailed)
        m_state = NoError;
}

bool HistoryRecorder::isBlocked() const
{
    // The two duplicate states concern one content and not the store, so work may go on after
    // them. After WriteFailed, for example, checks and saves return at once.
    return m_state != NoError && m_state != DuplicateContent && m_state != SkipDuplicateFailed;
}

QString HistoryRecorder::entityTypeName(int type)
{
    // Looks the type up by walking the registry; a type that is not registered gives an empty
    // name, and rowOf() takes it as it is.
    const Doc::EntityInfoRegistry* registry = Doc::EntityInfoRegistry::instance();
    for (int i = 0; i < registry->count(); ++i) {
        const Doc::EntityInfo info = registry->infoAt(i);
        if (info.type() == type)
            return info.displayName();
    }
    return QString();
}

QList<Doc::Entity*> HistoryRecorder::recordedEntities(PrintDocument* document)
{
    QList<Doc::Entity*> entities;
    if (!document || !document->document())
        return entities;
    Doc::Storage* storage = document->document()->storage();
    const QSharedPointer<Doc::DocObject> docObject = storage->queryDocObjectDirect();
    const Laser::PrintModeParams mode = docObject ? docObject->printModeData() : Laser::PrintModeParams();
    // Both modes have to be 0 for the print copies to be used. They come in the print document's
    // order, and every copy whose identifier is listed is taken; the other branch follows the
    // order of m_recordEntityIDs.
    if (mode.mode() == 0 && mode.staticParams().mode() == 0) {
        for (Doc::Entity* copy : document->entities()) {
            if (m_recordEntityIDs.contains(copy->getID()))
                entities.append(copy);
        }
        return entities;
    }
    return documentEntities(document->document());
}

QList<Doc::Entity*> HistoryRecorder::documentEntities(Doc::Document* document) const
{
    QList<Doc::Entity*> entities;
    if (!document)
        return entities;
    Doc::Storage* storage = document->storage();
    for (int id : m_recordEntityIDs) {
        // Identifiers the storage no longer knows are skipped, so the list can be shorter than
        // m_recordEntityIDs. It holds plain pointers without ownership: the entities must stay in
        // the storage while the list is used.
        if (QSharedPointer<Doc::Entity> entity = storage->queryEntity(id))
            entities.append(entity.data());
    }
    return entities;
}

namespace {

//! The rows of the content on a prepared count, -1 when it cannot be read.
int countOf(QSqlQuery& query, const QString& content)
{
    query.bindValue(0, content);
    int count = -1;
    if (query.exec() && query.next())
        count = query.value(0).toInt();
    // Ends the statement so no read snapshot stays open between marks.
    query.finish();
    return count;
}

} // namespace

int HistoryRecorder::duplicateCount(const QString& content)
{
    // Adds the counts of this file and its chain: 1 here and 0 and 2 in two chain files give 3.
    // One failed count makes the whole result -1, since a partial sum could pass a recorded
    // content off as new.
    int count = countOf(m_countQuery, content);
    for (int i = 0; i < m_chainCounts.size() && count >= 0; ++i) {
        // m_chainCounts and m_chainFiles run in parallel: the same index names the file in the
        // error text.
        const int more = countOf(m_chainCounts[i], content);
        if (more < 0) {
            m_errorText = QStringLiteral("cannot count in %1: %2").arg(m_chainFiles.at(i), m_chainCounts[i].lastError().text());
            return -1;
        }
        count += more;
    }
    if (count < 0)
        m_errorText = QStringLiteral("cannot count in %1: %2").arg(m_filePath, m_countQuery.lastError().text());
    return count;
}

int HistoryRecorder::isRecorded(const QString& content)
{
    // On the server this may claim the content as well as look it up, so a call is not a mere read
    // there.
    if (m_server)
        return serverRecorded(content);
    const int count = duplicateCount(content);
    if (count < 0) {
        // Never "not recorded" on a file that cannot answer.
        Core::ConsoleSingleton::instance()->error("HistoryRecorder::checkEntityDuplicate:: %s.",
                                                  local8(m_errorText).constData());
        m_state = DatabaseNotOpen;
        return -1;
    }
    return count >= 1 ? 1 : 0;
}

int HistoryRecorder::contentRecorded(const QString& content)
{
    if (isBlocked())
        return -1;
    // Only a recorder on a file needs an open database; one on the server never opens m_database.
    if (!m_server && !m_database.isOpen()) {
        m_state = DatabaseNotOpen;
        return -1;
    }
    return isRecorded(content);
}

bool HistoryRecorder::checkEntityDuplicate(Doc::Entity* entity, QString& content)
{
    if (isBlocked())
        return false;
    if (!m_server && !m_database.isOpen()) {
        m_state = DatabaseNotOpen;
        return false;
    }
    const QString text = entity->contentText();
    const int recorded = isRecorded(text);
    // 0 ends the check with true, -1 with false. After -1 content is left untouched, and only the
    // state tells the caller that this was no duplicate.
    if (recorded <= 0)
        return recorded == 0;

    const Core::HistoryRecordData history = entity->historyRecord();
    HistoryRecordManager* manager = HistoryRecordManager::instance();
    // The listeners are asked only when the entity itself allows skipping, and their refusal has
    // the same effect as skipping switched off: the duplicate is reported with its text.
    if (!history.skipDuplicated()
        || (manager && !manager->notifyTrySkipDuplicateRecordListeners(entity->getID(), QVariant(text)))) {
        m_state = DuplicateContent;
        content = text;
        return false;
    }

    // An entity that may skip gets at least one attempt, so a stored count of 0 gives 1 and 3
    // gives 3. One that cannot skip gets none and ends in SkipDuplicateFailed.
    const int attempts = HistoryRecordManager::canSkip(entity) ? qMax(1, history.trySkipDuplicatedCount()) : 0;
    // Each round moves the entity to its next content and looks that up. With A1 and A2 recorded,
    // A3 free and 3 attempts, the first round finds A2 taken, the second finds A3 and returns
    // true. The entity then holds A3, which is the text to be marked.
    for (int i = 0; i < attempts; ++i) {
        Doc::DataUpdateRecorder recorder;
        // Without a manager the entity is advanced on its own. A refused advance ends the attempts
        // early, since the same text would only be looked up again.
        if (manager ? !manager->advancePlate(entity, &recorder) : !entity->updateData(&recorder, 1, nullptr))
            break;
        const QString next = entity->contentText();
        const int nextRecorded = isRecorded(next);
        // Returning here keeps the state that tells of the failed lookup; falling out of the loop
        // would overwrite it with SkipDuplicateFailed.
        if (nextRecorded < 0)
            return false;
        if (nextRecorded == 0) {
            if (manager)
                manager->notifyTrySkipDuplicateRecordFinishListeners(entity->getID());
            return true;
        }
        content.clear();
    }
    m_state = SkipDuplicateFailed;
    // The text reported is the one the entity holds after its last advance, not the duplicate
    // first found.
    content = entity->contentText();
    return false;
}

bool HistoryRecorder::checkDocumentDuplicates(PrintDocument* document, int& entityID, QString& content)
{
    if (isBlocked())
        return false;
    return checkEntitiesDuplicates(recordedEntities(document), entityID, content);
}

bool HistoryRecorder::checkEntitiesDuplicates(const QList<Doc::Entity*>& entities, int& entityID, QString& content)
{
    if (isBlocked())
        return false;
    // Stops at the first entity that fails and reports its identifier; those after it are neither
    // looked up nor advanced.
    for (Doc::Entity* entity : entities) {
        if (!entity->historyRecord().duplicateCheck())
            continue;
        if (!checkEntityDuplicate(entity, content)) {
            entityID = entity->getID();
            return false;
        }
    }
    // A passed check does not reset the state itself, so a duplicate state from an earlier call is
    // cleared here. No blocking state can be lost: it would have returned above.
    m_state = NoError;
    return true;
}

bool HistoryRecorder::saveRecords(PrintDocument* document)
{
    if (isBlocked())
        return false;
    // The result is kept while the document is updated, because the file can have switched even
    // when a later row failed to save.
    const bool saved = saveEntityRecords(recordedEntities(document));
    // In start mode 0 the records come from the print copies, which are
    // thrown away after the run: the switch must reach the document.
    moveDocumentTo(document ? document->document() : nullptr);
    return saved;
}

bool HistoryRecorder::saveEntityRecords(const QList<Doc::Entity*>& entities)
{
    if (isBlocked())
        return false;
    if (m_server)
        return saveServerRecords(entities);
    QList<HistoryMarkRow> rows;
    rows.reserve(entities.size());
    // The rows are built in the order of the entities, so that index i names both a row and its
    // owner in writeRows().
    for (Doc::Entity* entity : entities)
        rows.append(rowOf(entity));
    return writeRows(rows, entities);
}

bool HistoryRecorder::saveRows(const QList<HistoryMarkRow>& rows)
{
    // No owners are passed, so a switch of files is only noted in m_switched until
    // moveDocumentTo() hands it on.
    return !isBlocked() && writeRows(rows, {});
}

bool HistoryRecorder::writeRows(const QList<HistoryMarkRow>& rows, const QList<Doc::Entity*>& owners)
{
    if (!m_database.isOpen()) {
        m_state = DatabaseNotOpen;
        return false;
    }
    // Read once, so that all rows of this call follow the same limit and strategy.
    const RowSettings settings = rowSettings();
    m_database.transaction();
    for (int i = 0; i < rows.size(); ++i) {
        // value() gives null past the end of the list, which lets saveRows() pass an empty owner
        // list.
        if (!saveRow(rows.at(i), owners.value(i, nullptr), settings))
            break;
    }
    // A failed delete or insert has already been rolled back in saveRow() and left a blocking
    // state. A remaining duplicate state does not stop the commit, though the result below is then
    // still false.
    if (!isBlocked())
        m_database.commit();
    return m_state == NoError;
}

HistoryMarkRow HistoryRecorder::rowOf(Doc::Entity* entity)
{
    // Takes the texts as they are now, so a row can be saved after the entity has moved on to its
    // next content.
    return HistoryMarkRow{entityTypeName(entity->entityType()), entity->name(), entity->contentText()};
}

HistoryRecorder::RowSettings HistoryRecorder::rowSettings()
{
    // The values are matched to the struct by position: dateTime, limit, strategy.
    return RowSettings{settingBool(Core::Setting::isDateTimeRecord), settingInt(Core::Setting::recordCountLimit),
                       settingInt(Core::Setting::recordOverflowStrategy)};
}

void HistoryRecorder::stampTexts(QString* dateText, QString* timeText)
{
    const QDateTime now = recordTime();
    const qint64 second = now.toSecsSinceEpoch();
    // Rows within one second share the formatted texts. The start value of -1 makes the first call
    // format them, and since the second is a local one, a change of the offset also renews them.
    if (second != m_stampSecond) {
        m_stampSecond = second;
        m_stampTime = now.toString(QStringLiteral("HH:mm:ss"));
        m_stampDate = now.toString(QStringLiteral("yyyy/MM/dd"));
    }
    *dateText = m_stampDate;
    *timeText = m_stampTime;
}

int HistoryRecorder::countRows()
{
    return HistorySqlite::firstCount(m_database, QStringLiteral("SELECT COUNT(0) FROM markLog"));
}

bool HistoryRecorder::saveToRecord(Doc::Entity* entity)
{
    // Begins no transaction: unless the caller has one open, SQLite commits the insert on its own.
    return saveRow(rowOf(entity), entity, rowSettings());
}

bool HistoryRecorder::saveRow(const HistoryMarkRow& row, Doc::Entity* owner, const RowSettings& settings)
{
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    const QString& text = row.content;
    const QString& name = row.name;
    const QString& typeName = row.typeName;

    const bool dateTime = settings.dateTime;
    const int limit = settings.limit;
    const int strategy = settings.strategy;

    // Room is made before the insert, so a file at its limit stays there. With a limit of 1000 and
    // 1005 rows, 1005 - 1000 + 1 = 6 of the lowest ids go, which leaves 999, and the insert brings
    // it to 1000.
    if (m_recordCount >= limit) {
        // Strategy 1 continues in a follow-on file; every other value deletes the oldest rows.
        if (strategy != 1) {
            const QString statement = QStringLiteral("DELETE FROM markLog WHERE id IN (SELECT id FROM markLog ORDER BY id LIMIT ")
                + QString::number(m_recordCount - limit + 1) + QStringLiteral(")");
            QSqlQuery remove(m_database);
            if (!remove.prepare(statement) || !remove.exec()) {
                // The text is copied first, so that finish() and rollback() cannot replace the
                // error of the failed delete.
                const QString error = remove.lastError().text();
                remove.finish();
                m_database.rollback();
                console->error("HistoryRecorder::saveToRecord::remove err:: %s\n%s.", local8(statement).constData(),
                               local8(error).constData());
                m_state = RemoveFailed;
                return false;
            }
            // The rows the delete removed, not a new COUNT: counting a full
            // file of 100000 rows took 1.3 ms at every mark.
            const int removed = remove.numRowsAffected();
            remove.finish();
            m_database.commit();
            if (removed >= 0)
                m_recordCount -= removed;
            else if (countRows() >= 0)
                m_recordCount = countRows();
        } else {
            const QString next = nextRecordFile(m_filePath);
            if (next.isEmpty()) {
                m_state = NoNextFile;
                return false;
            }
            // Rows of this transaction saved before the switch belong to the full file and are
            // committed there before its connection closes.
            m_database.commit();
            m_countQuery = QSqlQuery();
            m_insertQuery = QSqlQuery();
            m_database.close();
            // Prepares both statements on the new file and counts its rows, so the insert below
            // already goes there.
            openDatabase(next);
            if (m_state != NoError)
                return false;
            // Set only after the new file has opened; on a failure filePath() still names the full
            // one.
            m_filePath = next;
            if (owner) {
                // The record is changed as a local copy, so it has to be set back on the entity
                // for the new path to take hold.
                Core::HistoryRecordData history = owner->historyRecord();
                history.setOutputPath(followOnPath(history.outputPath(), next));
                owner->setHistoryRecord(history);
            }
            m_switched = true;
        }
    }

    QString date;
    QString time;
    if (dateTime)
        stampTexts(&date, &time);
    m_insertQuery.bindValue(0, typeName);
    m_insertQuery.bindValue(1, name);
    m_insertQuery.bindValue(2, text);
    m_insertQuery.bindValue(3, date);
    m_insertQuery.bindValue(4, time);
    if (!m_insertQuery.exec()) {
        const QString error = m_insertQuery.lastError().text();
        m_insertQuery.finish();
        m_database.rollback();
        console->error("HistoryRecorder::saveToRecord::write err:: %s.", local8(error).constData());
        m_state = WriteFailed;
        return false;
    }
    m_insertQuery.finish();
    ++m_recordCount;
    return true;
}

QString HistoryRecorder::nextRecordFile(const QString& path)
{
    const QFileInfo info(path);
    // A path without a file gives an empty result, which saveRow() turns into NoNextFile.
    if (!info.exists())
        return QString();
    const int limit = settingInt(Core::Setting::recordCountLimit);

    const QString baseName = info.baseName();
    QString base = baseName;
    int ownNumber = 0;
    // Splits off a suffix of an underscore and three characters that read as a number: lot_007
    // gives base lot and own number 7. With lot_abc the whole name stays the base and the own
    // number is 0.
    if (baseName.size() >= 4 && baseName.at(baseName.size() - 4) == QLatin1Char('_')) {
        bool isNumber = false;
        const int n = baseName.right(3).toInt(&isNumber);
        if (isNumber) {
            ownNumber = n;
            base = baseName.left(baseName.size() - 4);
        }
    }

    const QDir dir = info.absoluteDir();
    const QFileInfoList siblings =
        dir.entryInfoList(QStringList{base + QStringLiteral("_*")}, QDir::Files, QDir::Name);
    bool found = false;
    int k = 0;
    QFileInfo highest;
    // Walks the name-sorted list from its end; as the numbers are zero-padded, the first match is
    // the highest.
    for (int i = siblings.size() - 1; i >= 0; --i) {
        const QString candidate = siblings.at(i).baseName();
        // The suffix has exactly four characters, so for base lot a file lot_001_002.db3 is passed
        // over.
        if (candidate.size() != base.size() + 4)
            continue;
        // Only the numbered files themselves: SQLite's lot_001.db3-wal and
        // -shm beside an open file share its base name.
        if (siblings.at(i).fileName() != candidate + QStringLiteral(".db3"))
            continue;
        bool isNumber = false;
        const int n = candidate.right(3).toInt(&isNumber);
        if (!isNumber)
            continue;
        found = true;
        k = n;
        highest = siblings.at(i);
        break;
    }

    // Without a numbered sibling the first follow-on is 1: lot.db3 leads to lot_001.db3.
    int n = 1;
    // The full file is itself the highest, so its successor is new: lot_003 leads to lot_004.
    if (found && k == ownNumber) {
        n = k + 1;
    } else if (found) {
        // A higher file exists already: from lot.db3 with lot_002 as the highest, lot_002 is used
        // again while it has fewer rows than the limit, else the result is lot_003. A file that
        // does not open or cannot be counted is not chosen either.
        n = k + 1;
        QSqlDatabase db = HistorySqlite::connection(highest.baseName());
        db.setConnectOptions(HistorySqlite::connectOptions(true));
        db.setDatabaseName(highest.filePath());
        if (db.open()) {
            const int rows = HistorySqlite::firstCount(db, QStringLiteral("SELECT COUNT(0) FROM markLog"));
            if (rows >= 0 && rows < limit)
                n = k;
            db.close();
        }
    }
    // Padded to three digits, as the search above expects: 7 becomes 007.
    const QString number = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    return dir.filePath(base + QLatin1Char('_') + number + QStringLiteral(".db3"));
}

} // namespace Print
