#pragma once
// Which history store a station uses: the SQLite files of the home (the
// default), or a PostgreSQL server shared by the stations of a line.

#include "print/PrintExport.h"

#include <QString>

namespace Print {

class VXPRINT_EXPORT HistoryServer
{
public:
    //! The server URL in force: vxmark's --history-server, else
    //! VX_HISTORY_SERVER, else "HistoryRecord/server"; empty for the files.
    static QString url();
    static bool configured() { return !url().isEmpty(); }
    //! Why the URL cannot be used (empty when it can): not postgresql://
    //! or postgres://, or it holds a password (only ~/.pgpass or
    //! PGPASSWORD give one, so it never reaches a log or a command line).
    static QString urlFault(const QString& url);
    //! The connection string handed to libpq: the URL with a connect
    //! time-out and the application name added when it names none.
    static QString connectionString(const QString& url);
    //! The history on the server that a document's history path names: its
    //! file name ("plate.db3" for "lots/plate.db3" or "/data/plate.db3").
    static QString historyName(const QString& path);
    //! "[Station] name=", else the host name.
    static QString stationName();
    //! Seconds a connection attempt waits for the server.
    static const int kConnectTimeoutSeconds = 5;
    //! Longest a statement may run on the server (ms).
    static const int kStatementTimeoutMs = 5000;
};

} // namespace Print
