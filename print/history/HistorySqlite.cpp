/*
 * Gives the recorder and the CSV export their SQLite connections, open options and counts.
 * Connections live in Qt's registry by name, so a caller sets options and file name each time
 * before opening.
 */
#include "print/history/HistorySqlite.h"

#include "print/history/HistoryRecorder.h"

#include <QSqlQuery>
#include <QVariant>

namespace Print {

const char* const HistorySqlite::kWriteConnection = "HISTORYRECORD_WRITE_DB";

QSqlDatabase HistorySqlite::connection(const QString& name)
{
    // The false keeps Qt from opening an existing connection here, before the caller has set its
    // options and file.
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

int HistorySqlite::firstCount(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(statement) || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace Print
