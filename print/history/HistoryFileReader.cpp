/*
 * Reads SQLite history files for lookups, paging, summaries, counters and damage checks, and works
 * out which files a history path stands for. The database calls pass a lambda to withReadOnly,
 * which opens a connection, looks for damage unless told not to, runs the lambda and removes the
 * connection. The queries on markLog rows share one column list and one row converter, which must
 * agree. Row results are appended to the caller's list, and failures come back as false with a
 * text. The path helpers open no database.
 */
#include "print/history/HistoryFileReader.h"

#include "print/history/HistoryRecorder.h"
#include "print/history/HistorySqlite.h"

#include "core/Settings.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <functional>

namespace Print {

namespace {

//! The damage of an open file as one text ("" when none).
QString damageText(QSqlDatabase& db)
{
    // false asks for the quick check, which is short enough to precede a query; check() passes
    // true for the full one.
    const QStringList damage = HistorySqlite::damage(db, false);
    return damage.isEmpty() ? QString() : QStringLiteral("the file is damaged: ") + damage.join(QStringLiteral("; "));
}

//! Runs fn on a read-only connection of its own, removed afterwards; a
//! checked call first refuses a damaged file with the damage named.
bool withReadOnly(const QString& dbFile, QString* error, const std::function<bool(QSqlDatabase&)>& fn,
                  bool checked = true)
{
    // Names the missing file before SQLite is involved; a directory is turned away here too.
    if (!QFileInfo(dbFile).isFile()) {
        *error = QStringLiteral("no such history file: %1").arg(dbFile);
        return false;
    }
    // Gives each call its own connection name, also across threads. Qt replaces a connection when
    // a name is added again, which would pull it away from a call still using it.
    static QAtomicInt serial;
    const QString name = QStringLiteral("HISTORYRECORD_READ_%1").arg(serial.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // The inner block ends the life of db before removeDatabase, which warns about a
        // connection still in use as long as a QSqlDatabase copy exists. For the same reason fn
        // must not let a query outlive it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // The timeout lets a read wait for a lock held by a writer instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(HistoryRecorder::kBusyTimeoutMs));
        db.setDatabaseName(dbFile);
        if (!db.open())
            *error = db.lastError().text();
        else if (checked && !(*error = damageText(db)).isEmpty())
            ok = false;
        else
            ok = fn(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Reads by position in the order of kColumns; a column added or moved there has to change here as
// well.
HistoryRow rowOf(const QSqlQuery& q)
{
    HistoryRow r;
    r.id = q.value(0).toLongLong();
    r.type = q.value(1).toString();
    r.name = q.value(2).toString();
    r.content = q.value(3).toString();
    r.date = q.value(4).toString();
    r.time = q.value(5).toString();
    return r;
}

// The trailing space lets each caller append its WHERE or ORDER BY clause directly.
const char* kColumns = "SELECT id,type,name,content,date,time FROM markLog ";

} // namespace

bool HistoryFileReader::find(const QString& dbFile, const QString& content, QList<HistoryRow>* rows, QString* error)
{
    return withReadOnly(dbFile, error, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // Rows are read once from front to back, so Qt need not cache the whole result.
        q.setForwardOnly(true);
        q.prepare(QLatin1String(kColumns) + QStringLiteral("WHERE content = ? ORDER BY id"));
        // Bound as a value, so quotes or percent signs in a content are matched as plain
        // characters.
        q.bindValue(0, content);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next())
            rows->append(rowOf(q));
        return true;
    });
}

bool HistoryFileReader::summary(const QString& dbFile, HistoryFileSummary* summary, QString* error)
{
    return withReadOnly(dbFile, error, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Only a failed count fails the call. In an empty file the count is 0, the two queries
        // below find no row, and first and last keep id 0.
        if (!q.exec(QStringLiteral("SELECT COUNT(0) FROM markLog")) || !q.next()) {
            *error = q.lastError().text();
            return false;
        }
        summary->rows = q.value(0).toLongLong();
        // Resets the statement so that the same query object can run the next one.
        q.finish();
        if (q.exec(QLatin1String(kColumns) + QStringLiteral("ORDER BY id LIMIT 1")) && q.next())
            summary->first = rowOf(q);
        q.finish();
        if (q.exec(QLatin1String(kColumns) + QStringLiteral("ORDER BY id DESC LIMIT 1")) && q.next())
            summary->last = rowOf(q);
        return true;
    });
}

bool HistoryFileReader::check(const QString& dbFile, QStringList* problems)
{
    QString error;
    // The lambda returns true even when it found damage, so a false result means the file was
    // missing or did not open. The quick check is off because the full one runs here.
    const bool opened = withReadOnly(dbFile, &error, [&](QSqlDatabase& db) {
        problems->append(HistorySqlite::damage(db, true));
        return true;
    }, false);
    if (!opened)
        problems->append(error);
    // Also counts entries that were in the list before the call, so pass an empty one.
    return problems->isEmpty();
}

// For plate_012.db3 this gives plate.db3, plate_001.db3 and so on, as far as they exist. A name
// with a further dot, such as a.b.db3, has the base name a and is returned alone. The result is
// empty when a chain has no file on disk.
QStringList HistoryFileReader::followOnChain(const QString& dbFile)
{
    // A file not named as a chain's (base.db3, base_NNN.db3) is a chain of its own.
    if (QFileInfo(dbFile).fileName() != QFileInfo(dbFile).baseName() + QStringLiteral(".db3"))
        return QStringList{dbFile};
    QString base = QFileInfo(dbFile).baseName();
    bool numbered = false;
    // plate_012 has an underscore fourth from the end and 012 reads as a number, so the base
    // becomes plate; plate_abc keeps its full name.
    if (base.size() >= 4 && base.at(base.size() - 4) == QLatin1Char('_'))
        base.right(3).toInt(&numbered);
    if (numbered)
        base.chop(4);
    const QDir dir = QFileInfo(dbFile).absoluteDir();
    QStringList chain;
    if (QFileInfo(dir.filePath(base + QStringLiteral(".db3"))).isFile())
        chain.append(dir.filePath(base + QStringLiteral(".db3")));
    // Sorting by name gives number order because the numbers have three digits: _002 comes before
    // _010. The pattern also matches letters, which the loop sorts out.
    const QFileInfoList numberedFiles =
        dir.entryInfoList(QStringList{base + QStringLiteral("_???.db3")}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : numberedFiles) {
        bool number = false;
        f.baseName().right(3).toInt(&number);
        if (number && f.baseName().size() == base.size() + 4)
            chain.append(f.filePath());
    }
    return chain;
}

QString HistoryFileReader::resolvePath(const QString& path)
{
    // An empty path stays empty; joined to the folder it would name the folder itself.
    if (path.isEmpty() || !QFileInfo(path).isRelative())
        return path;
    return QDir(Core::Settings::instance()->historyRecordDirPath()).filePath(path);
}

// For paging, pass the id of the last row received as `after`. With ids 1, 2, 5 and 9, after 2 and
// limit 2 give 5 and 9. Rows added in the meantime do not shift a page, as they would with an
// offset.
bool HistoryFileReader::rowsAfter(const QString& dbFile, qint64 after, int limit, QList<HistoryRow>* rows, QString* error)
{
    return withReadOnly(dbFile, error, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QLatin1String(kColumns) + QStringLiteral("WHERE id > ? ORDER BY id LIMIT ?"));
        q.bindValue(0, after);
        q.bindValue(1, limit);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next())
            rows->append(rowOf(q));
        return true;
    });
}

bool HistoryFileReader::lastRows(const QString& dbFile, int n, QList<HistoryRow>* rows, QString* error)
{
    return withReadOnly(dbFile, error, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QLatin1String(kColumns) + QStringLiteral("ORDER BY id DESC LIMIT ?"));
        q.bindValue(0, n);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        QList<HistoryRow> newestFirst;
        while (q.next())
            newestFirst.append(rowOf(q));
        // The query has to run backwards to find the newest rows. With ids 1 to 10 and n 3 it
        // reads 10, 9, 8, and the caller gets 8, 9, 10.
        std::reverse(newestFirst.begin(), newestFirst.end());
        *rows += newestFirst;
        return true;
    }, false);
}

bool HistoryFileReader::counters(const QString& dbFile, QList<QPair<QString, qint64>>* values, QString* error)
{
    return withReadOnly(dbFile, error, [&](QSqlDatabase& db) {
        // A file without the table has no counters, which is a valid answer; the SELECT would fail
        // on it.
        if (!db.tables().contains(QStringLiteral("markCounter")))
            return true;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT name, next FROM markCounter ORDER BY name"))) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next())
            values->append(qMakePair(q.value(0).toString(), q.value(1).toLongLong()));
        return true;
    }, false);
}

} // namespace Print
