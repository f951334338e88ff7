#pragma once
// The SQLite plumbing that the history recorder's file and its CSV export
// share: named connections with the SQLite driver, their open options and
// one-value counts. Internal to the print module.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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
    //! WAL keeps every committed transaction through a killed process without
    //! a sync per commit; NORMAL syncs at checkpoints only (see docs/history.md).
    static void applyDurability(QSqlDatabase& db);
    //! The first column of the first row of a count, or -1 without a row.
    static int firstCount(QSqlDatabase& db, const QString& statement);
    //! What is wrong with an open history file, one line each: SQLite's
    //! integrity check (the full one when asked, else the quick one, which
    //! skips the index contents), then the markLog table and its two indexes
    //! exactly as the recorder creates them. Empty when nothing is.
    static QStringList damage(QSqlDatabase& db, bool full);
    //! The schema part of damage() alone (cheap: no page is read).
    static QStringList schemaDamage(QSqlDatabase& db);
};

} // namespace Print
