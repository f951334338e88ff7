/*
 * Gathers the newest n marks of a history, oldest first and with times in UTC, from local files or
 * from a PostgreSQL server. For files it takes up to n rows of each through HistoryFileReader,
 * merges them by time and cuts the result to n. For a server it sends one libpq query and reverses
 * the answer. The caller's list is replaced only on success; on failure it stays as it was and
 * error holds the reason.
 */
#include "print/history/HistoryLastMarks.h"

#include "print/history/HistoryFileReader.h"
#include "print/history/HistoryServer.h"

#include <QFileInfo>

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace Print {

namespace {

//! A file row's date and time (local, as the recorder writes them) as UTC;
//! invalid when the row has none.
QDateTime rowTime(const QString& date, const QString& time)
{
    // The text must match this pattern exactly, or the time is invalid. On a machine at UTC+1,
    // 14:07:09 becomes 13:07:09.
    QDateTime t = QDateTime::fromString(date + QLatin1Char(' ') + time, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    t.setTimeSpec(Qt::LocalTime);
    return t.toUTC();
}

//! The last n rows of one file, oldest first.
bool lastOfFile(const QString& dbFile, int n, QList<HistoryMark>* marks, QString* error)
{
    QList<HistoryRow> rows;
    if (!HistoryFileReader::lastRows(dbFile, n, &rows, error))
        return false;
    for (const HistoryRow& row : qAsConst(rows))
        marks->append({rowTime(row.date, row.time), row.content, {}});
    return true;
}

} // namespace

bool HistoryLastMarks::fromFiles(const QStringList& dbFiles, int n, QList<HistoryMark>* marks, QString* error)
{
    // Each file gives up to n rows, since the newest n may all lie in one of them. Two files of 10
    // rows with n 3 bring 6 rows here, and the last 3 after sorting are kept.
    QList<HistoryMark> all;
    for (const QString& file : dbFiles) {
        if (!QFileInfo(file).isFile())
            continue;
        QString reason;
        if (!lastOfFile(file, n, &all, &reason)) {
            *error = QStringLiteral("cannot read %1: %2").arg(file, reason);
            return false;
        }
    }
    // Files of several entities: by time; within a second, as read (by id).
    std::stable_sort(all.begin(), all.end(), [](const HistoryMark& a, const HistoryMark& b) { return a.time < b.time; });
    *marks = all.mid(qMax(0, all.size() - n));
    return true;
}

bool HistoryLastMarks::fromServer(const QString& url, const QString& history, int n, QList<HistoryMark>* marks,
                                  QString* error)
{
    const QString fault = HistoryServer::urlFault(url);
    if (!fault.isEmpty()) {
        *error = fault;
        return false;
    }
    // libpq hands back a connection object even when connecting failed, and it too must be
    // released; the unique_ptr calls PQfinish on every return path.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(HistoryServer::connectionString(url).toUtf8().constData()),
                                                      &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        *error = QStringLiteral("cannot reach the history server: %1")
                     .arg(QString::fromUtf8(PQerrorMessage(conn.get())).simplified());
        return false;
    }
    // Seconds since the epoch: no time zone of the session in between.
    const char* sql = "SELECT content, station, extract(epoch FROM coalesce(marked_at, claimed_at))::float8 "
                      "FROM mark_log WHERE history = $1 AND state = 'marked' ORDER BY id DESC LIMIT $2::integer";
    // name and limit are variables of their own because values keeps bare pointers into them until
    // the query has run.
    const QByteArray name = history.toUtf8();
    const QByteArray limit = QByteArray::number(n);
    const char* values[2] = {name.constData(), limit.constData()};
    // The last argument, 0, asks for results as text, which is why the time is parsed from a
    // string below.
    std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexecParams(conn.get(), sql, 2, nullptr, values, nullptr, nullptr, 0), &PQclear);
    // A history without marked rows also arrives as PGRES_TUPLES_OK and gives an empty list.
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        *error = QStringLiteral("history '%1' on %2: %3")
                     .arg(history, url, QString::fromUtf8(PQresultErrorMessage(result.get())).simplified());
        return false;
    }
    QList<HistoryMark> newestFirst;
    for (int i = 0; i < PQntuples(result.get()); ++i) {
        // Seconds with a fraction become whole milliseconds: 1700.25 gives 1700250. The column
        // numbers here follow the order of the SELECT.
        const qint64 ms = qint64(QByteArray(PQgetvalue(result.get(), i, 2)).toDouble() * 1000.0);
        newestFirst.append({QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), QString::fromUtf8(PQgetvalue(result.get(), i, 0)),
                            QString::fromUtf8(PQgetvalue(result.get(), i, 1))});
    }
    // The query sorts downwards so that LIMIT keeps the newest rows; this restores oldest first.
    std::reverse(newestFirst.begin(), newestFirst.end());
    *marks = newestFirst;
    return true;
}

} // namespace Print
