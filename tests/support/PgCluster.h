#pragma once
// A throw-away PostgreSQL 15 cluster for the tests: initdb in a temporary
// folder, the server listening on a Unix socket in that folder and on a
// loopback port of the process's own (for the TLS checks), run as the `postgres` user through runuser when the tests run as
// root (initdb and the server refuse root). One per test binary: started by
// the binary's environment, stopped (and its folder removed) after.

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace VxTest {

class PgCluster
{
public:
    //! The binary's cluster (made on first use, not started).
    static PgCluster& shared();

    //! initdb (first time), then starts the server and waits until it takes
    //! connections; false with error() otherwise.
    bool start();
    //! Stops the server at once (connections are cut, as when it fails).
    bool stop();
    bool running() const { return m_running; }
    QString error() const { return m_error; }

    //! The folder of the socket.
    QString socketDir() const;
    //! postgresql://postgres@localhost/DB?host=SOCKETDIR&port=PORT
    QString url(const QString& database = QStringLiteral("vxtest")) const;
    //! postgresql://postgres@127.0.0.1:PORT/DB: over TCP on the loopback.
    QString tcpUrl(const QString& database = QStringLiteral("vxtest")) const;
    //! The port (also the socket's name): one per process, so that builds
    //! testing at the same time do not meet.
    static int port();
    //! Runs SQL with psql on the database; its output (unaligned, tuples only).
    bool psql(const QString& sql, QString* out = nullptr, const QString& database = QStringLiteral("vxtest"));

private:
    PgCluster() = default;
    //! Runs a program of the server's bin folder as the cluster's owner.
    bool runAsOwner(const QString& program, const QStringList& args, QString* output = nullptr, int timeoutMs = 60000);

    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_initialised = false;
    bool m_running = false;
    QString m_error;
};

} // namespace VxTest
