/*
 * Sets up named SQLite connections and judges whether an open history database is intact and has
 * the recorder's schema. The functions hold no state of their own; they share Qt's connection
 * registry, keyed by name. connection() does not open anything, so the file name and
 * connectOptions() have to be set and the database opened before the functions that run queries.
 */
#include "print/history/HistorySqlite.h"

#include "print/history/HistoryRecorder.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace Print {

const char* const HistorySqlite::kWriteConnection = "HISTORYRECORD_WRITE_DB";

QSqlDatabase HistorySqlite::connection(const QString& name)
{
    // Adding a name again would replace the registered connection and break queries still using
    // it. The false stops database() from opening it here.
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
}

QString HistorySqlite::connectOptions(bool readOnly)
{
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(HistoryRecorder::kBusyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    return options;
}

void HistorySqlite::applyDurability(QSqlDatabase& db)
{
    QSqlQuery query(db);
    // WAL mode is stored in the file, but synchronous lasts only as long as the connection and has
    // to be set on each new one.
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    query.finish();
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    query.finish();
}

int HistorySqlite::firstCount(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A statement that fails also gives -1, so 0 remains a real count.
    if (!query.exec(statement) || !query.next())
        return -1;
    return query.value(0).toInt();
}

QStringList HistorySqlite::damage(QSqlDatabase& db, bool full)
{
    QStringList problems;
    {
        // The inner block ends this query before the schema is read.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(full ? QStringLiteral("PRAGMA integrity_check") : QStringLiteral("PRAGMA quick_check"))) {
            problems.append(QStringLiteral("integrity check failed to run: %1").arg(q.lastError().text()));
            return problems;
        }
        // One finding per line; SQLite heads them with the database's name.
        while (q.next()) {
            for (const QString& line : q.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("*** in database ")))
                    problems.append(QStringLiteral("integrity: %1").arg(line.trimmed()));
            }
        }
    }
    problems.append(schemaDamage(db));
    return problems;
}

QStringList HistorySqlite::schemaDamage(QSqlDatabase& db)
{
    QStringList problems;
    const QStringList statements = HistoryRecorder::schemaStatements();
    // Paired by index with schemaStatements(): reordering either list reports sound entries as
    // wrong.
    const QStringList names{QStringLiteral("markLog"), QStringLiteral("markLog_index"), QStringLiteral("content_index")};
    for (int i = 0; i < names.size(); ++i) {
        QSqlQuery s(db);
        s.setForwardOnly(true);
        s.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"));
        s.bindValue(0, names.at(i));
        // The comparison is on exact text, so even different spacing is reported. A lookup that
        // fails counts as missing.
        if (!s.exec() || !s.next())
            problems.append(QStringLiteral("schema: %1 is missing").arg(names.at(i)));
        else if (s.value(0).toString() != statements.at(i))
            problems.append(QStringLiteral("schema: %1 is \"%2\", not \"%3\"")
                                .arg(names.at(i), s.value(0).toString(), statements.at(i)));
    }
    return problems;
}

} // namespace Print
