/*
 * Runs a private PostgreSQL server for the test process by calling initdb, pg_ctl and psql as
 * child processes. start() prepares the folder and the data once, launches the server and makes
 * sure the vxtest database exists; psql() needs that server to be up. These server programs go
 * through runAsOwner(), which picks the user and leaves the reason of a failure in m_error. The
 * folder and its data outlive stop(), so a later start() brings back the same databases.
 */
#include "PgCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace VxTest {

namespace {

// The closing slash is needed, as the program name is appended directly.
const char* const kBin = "/usr/lib/postgresql/15/bin/";

} // namespace

PgCluster& PgCluster::shared()
{
    // Destroyed at process exit, when QTemporaryDir removes the folder; nothing here stops the
    // server then, so stop() has to be called before.
    static PgCluster cluster;
    return cluster;
}

QString PgCluster::socketDir() const
{
    // Empty until start() has made the folder, so url() is of use only after that.
    return m_dir ? m_dir->path() : QString();
}

QString PgCluster::url(const QString& database) const
{
    // The host parameter overrides localhost, and a value that begins with a slash makes libpq use
    // the Unix socket in that folder.
    return QStringLiteral("postgresql://postgres@localhost/%1?host=%2&port=%3").arg(database, socketDir()).arg(port());
}

QString PgCluster::tcpUrl(const QString& database) const
{
    return QStringLiteral("postgresql://postgres@127.0.0.1:%1/%2").arg(port()).arg(database);
}

int PgCluster::port()
{
    // Gives 20000 to 39999: process 41234 leaves 1234 and gets port 21234.
    return 20000 + int(::getpid() % 20000);
}

bool PgCluster::runAsOwner(const QString& program, const QStringList& args, QString* output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The postgres user may have no access to the folder the tests were started in, so the child
    // runs in one it owns.
    process.setWorkingDirectory(socketDir());
    const QString path = QLatin1String(kBin) + program;
    // The "--" ends runuser's own options, so that -D or -U reach the server program.
    if (::geteuid() == 0)
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), path} + args);
    else
        process.start(path, args);
    // Also false when the program could not be started. After kill() the second wait lets the
    // child end before the QProcess is destroyed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        m_error = QStringLiteral("%1 did not finish").arg(program);
        return false;
    }
    const QString text = QString::fromUtf8(process.readAll());
    // Filled before the exit check, so the caller gets the text of a failed program too; error
    // output is merged into it.
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 failed: %2").arg(program, text.trimmed());
        return false;
    }
    return true;
}

bool PgCluster::start()
{
    if (m_running)
        return true;
    if (!m_dir) {
        m_dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("vxpg-XXXXXX")));
        if (!m_dir->isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return false;
        }
        // The server's own user owns the folder (and, so, the cluster).
        if (::geteuid() == 0) {
            // QTemporaryDir makes the folder accessible to its owner only, so without the chown
            // the postgres user could not enter it.
            QProcess chown;
            chown.start(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_dir->path()});
            if (!chown.waitForFinished(10000) || chown.exitCode() != 0) {
                m_error = QStringLiteral("cannot chown %1 to postgres").arg(m_dir->path());
                return false;
            }
        }
    }
    const QString data = QDir(socketDir()).filePath(QStringLiteral("data"));
    // initdb refuses a folder that already holds data, so a restart has to skip it.
    if (!m_initialised) {
        if (!runAsOwner(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                                                   QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                                                   QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
            return false;
        m_initialised = true;
    }
    // Durability is switched off for speed, as the data is thrown away after the tests.
    const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off "
                                           "-c full_page_writes=off -c max_connections=60")
                                .arg(socketDir())
                                .arg(port());
    // With -w, pg_ctl returns once the server takes connections or 60 seconds have passed; -l
    // sends the server's output to a file instead of the pipe read by runAsOwner().
    if (!runAsOwner(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-w"),
                                               QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-l"),
                                               QDir(socketDir()).filePath(QStringLiteral("server.log")), QStringLiteral("start")}))
        return false;
    // Set before the database step, so that stop() still shuts the server down if that step fails.
    m_running = true;
    QString exists;
    // Asks through the postgres database, as vxtest may not exist yet. CREATE DATABASE has no IF
    // NOT EXISTS, so a restart relies on this query, which prints 1 or nothing.
    if (!psql(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = 'vxtest'"), &exists, QStringLiteral("postgres")))
        return false;
    if (!exists.contains(QLatin1Char('1')) && !psql(QStringLiteral("CREATE DATABASE vxtest"), nullptr, QStringLiteral("postgres")))
        return false;
    return true;
}

bool PgCluster::stop()
{
    if (!m_running)
        return true;
    // Cleared first, so running() is false even when pg_ctl fails.
    m_running = false;
    const QString data = QDir(socketDir()).filePath(QStringLiteral("data"));
    // The immediate mode skips the clean shutdown, so the next start() goes through crash
    // recovery.
    return runAsOwner(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-m"), QStringLiteral("immediate"),
                                                 QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PgCluster::psql(const QString& sql, QString* out, const QString& database)
{
    // -X ignores the user's psqlrc, which could change the output. A failed statement ends psql
    // with a nonzero exit code, which runAsOwner() turns into false.
    return runAsOwner(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
                                               QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                                               socketDir(), QStringLiteral("-p"), QString::number(port()), QStringLiteral("-U"),
                                               QStringLiteral("postgres"), QStringLiteral("-d"), database, QStringLiteral("-c"), sql},
                      out);
}

} // namespace VxTest
