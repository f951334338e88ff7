#pragma once
// The SQLite plumbing that the history recorder's file and its CSV export
// share: named connections with the SQLite driver, their open options and
// one-value counts. Internal to the print module.
#include <QSqlDatabase>
#include <QString>

namespace Print {

class HistorySqlite
{
public:
    //! The connection the recorder writes through (and exports through).
    static const char* const kWriteConnection;

    //! The named connection, created with the SQLite driver when it is missing.
    static QSqlDatabase connection(const QString& name);
    //! The busy time-out (HistoryRecorder::kBusyTimeoutMs), read-only when asked.
    static QString connectOptions(bool readOnly);
    //! The first column of the first row of a count, or -1 without a row.
    static int firstCount(QSqlDatabase& db, const QString& statement);
};

} // namespace Print
