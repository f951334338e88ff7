#pragma once
// The station as a line controller meets it: a vxmark serve process in a
// home of its own, and a plain socket client that speaks the line protocol
// (written here, sharing nothing with the station's classes).
#include "../vxmark/VxmarkProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace StationTest {

//! How long a test waits for a line or a state before it fails, ms.
constexpr int kWaitMs = 20000;

//! A copy of the example plate in dir as name; startMode >= 0 sets its start mode.
inline bool copyPlate(const QString& dir, const QString& name, int startMode = -1)
{
    QFile in(VxmarkTest::examplePath("plate.vxdoc"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject doc = QJsonDocument::fromJson(in.readAll()).object();
    if (startMode >= 0) {
        QJsonObject document = doc.value(QStringLiteral("document")).toObject();
        QJsonObject mode = document.value(QStringLiteral("printMode")).toObject();
        QJsonObject statics = mode.value(QStringLiteral("staticParams")).toObject();
        statics.insert(QStringLiteral("mode"), startMode);
        mode.insert(QStringLiteral("staticParams"), statics);
        document.insert(QStringLiteral("printMode"), mode);
        doc.insert(QStringLiteral("document"), document);
    }
    QFile out(QDir(dir).filePath(name));
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(doc).toJson()) > 0;
}

//! vxmark serve on free loopback ports with an instant simulated board.
class StationProcess
{
public:
    //! settings: lines for settings.ini (e.g. "[Station]\nidleTimeoutSec=1").
    explicit StationProcess(const QString& settings = QString(), const QStringList& extra = {})
    {
        EXPECT_TRUE(m_home.isValid());
        QDir(m_home.path()).mkpath(QStringLiteral("jobs"));
        copyPlate(jobs(), QStringLiteral("plate.vxdoc"));
        copyPlate(jobs(), QStringLiteral("3-trigger.vxdoc"), 1);
        if (!settings.isEmpty()) {
            QFile ini(QDir(m_home.path()).filePath(QStringLiteral("settings.ini")));
            if (ini.open(QIODevice::WriteOnly))
                ini.write(settings.toUtf8());
        }
        // Into files: a pipe nobody reads while a test waits would stall the station.
        m_process.setStandardOutputFile(QDir(m_home.path()).filePath(QStringLiteral("serve.out")));
        m_process.setStandardErrorFile(QDir(m_home.path()).filePath(QStringLiteral("serve.err")));
        QFile::link(QDir(m_home.path()).filePath(QStringLiteral("outside.vxdoc")), QDir(jobs()).filePath(QStringLiteral("out.vxdoc")));
        copyPlate(m_home.path(), QStringLiteral("outside.vxdoc"));
        VxmarkTest::startProgram(m_process, m_home.path(),
                                 QStringList{QStringLiteral("--time-factor"), QStringLiteral("0"), QStringLiteral("serve"),
                                             QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                             QStringLiteral("--modbus"), QStringLiteral("127.0.0.1:0")}
                                     + extra);
        const QRegularExpression listening(QStringLiteral("listening on [^ ]+:(\\d+) "));
        const QRegularExpression modbus(QStringLiteral("modbus on 127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer clock;
        clock.start();
        while (m_modbusPort == 0 && clock.elapsed() < kWaitMs && m_process.state() != QProcess::NotRunning) {
            m_process.waitForFinished(50);
            const QString text = out();
            const QRegularExpressionMatch port = listening.match(text);
            const QRegularExpressionMatch mport = modbus.match(text);
            if (port.hasMatch() && mport.hasMatch()) {
                m_port = quint16(port.captured(1).toUInt());
                m_modbusPort = quint16(mport.captured(1).toUInt());
            }
        }
        QFile token(QDir(m_home.path()).filePath(QStringLiteral("station.token")));
        if (token.open(QIODevice::ReadOnly))
            m_token = QString::fromUtf8(token.readAll()).trimmed();
    }
    //! Ends the station as the service manager does; it must end cleanly,
    //! without a sanitizer's report.
    ~StationProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(kWaitMs)) {
                ADD_FAILURE() << "the station did not stop on SIGTERM";
                m_process.kill();
            }
            m_process.waitForFinished();
        }
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0) << err().toStdString();
        EXPECT_FALSE(err().contains(QLatin1String("Sanitizer")) || err().contains(QLatin1String("runtime error")))
            << err().toStdString();
    }

    bool isUp() const { return m_port != 0 && !m_token.isEmpty(); }
    quint16 port() const { return m_port; }
    quint16 modbusPort() const { return m_modbusPort; }
    QString token() const { return m_token; }
    QString home() const { return m_home.path(); }
    QString jobs() const { return QDir(m_home.path()).filePath(QStringLiteral("jobs")); }
    QProcess& process() { return m_process; }
    //! Standard output and error so far.
    QString out() const { return readFile(QStringLiteral("serve.out")); }
    QString err() const { return readFile(QStringLiteral("serve.err")); }
    QString log() const { return readFile(QStringLiteral("log/vxmark.log")); }
    QString readFile(const QString& name) const
    {
        QFile file(QDir(m_home.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_token;
    quint16 m_port = 0;
    quint16 m_modbusPort = 0;
};

//! One line protocol client; lines are kept in arrival order, events apart.
class LineClient
{
public:
    explicit LineClient(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_connected = m_socket.waitForConnected(kWaitMs);
    }

    bool connected() const { return m_connected; }
    QTcpSocket& socket() { return m_socket; }

    void sendRaw(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    void send(const QString& line) { sendRaw(line.toUtf8() + '\n'); }

    //! The next line that is not an event ("" on a time-out or close).
    QString reply()
    {
        return nextLine([](const QString& line) { return !line.startsWith(QLatin1String("EVT ")); });
    }
    //! Sends a command and answers its reply.
    QString command(const QString& line)
    {
        send(line);
        return reply();
    }
    //! The next event line ("" on a time-out or close).
    QString event()
    {
        return nextLine([](const QString& line) { return line.startsWith(QLatin1String("EVT ")); });
    }
    //! Waits for an event line equal to text; false on a time-out.
    bool waitForEvent(const QString& text)
    {
        for (;;) {
            const QString e = event();
            if (e.isEmpty())
                return false;
            if (e == text)
                return true;
        }
    }
    //! The hello line, then AUTH with token; true when both are as they should be.
    bool login(const QString& token)
    {
        const QString hello = reply();
        return hello.startsWith(QLatin1String("HELLO vxmark ")) && command(QStringLiteral("AUTH ") + token) == QLatin1String("OK authenticated");
    }
    //! The station closed the connection (waits for it).
    bool waitForClose()
    {
        QElapsedTimer clock;
        clock.start();
        while (m_socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < kWaitMs) {
            if (!m_socket.waitForReadyRead(100) && m_socket.state() == QAbstractSocket::ConnectedState)
                m_socket.waitForDisconnected(10);
            drain();
        }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }
    //! Every line received so far and not yet taken.
    QStringList pending()
    {
        drain();
        return m_lines;
    }

private:
    void drain()
    {
        m_buffer += m_socket.readAll();
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
        }
    }
    template <typename Wanted>
    QString nextLine(Wanted wanted)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            drain();
            for (int i = 0; i < m_lines.size(); ++i) {
                if (wanted(m_lines.at(i)))
                    return m_lines.takeAt(i);
            }
            if (clock.elapsed() > kWaitMs || m_socket.state() != QAbstractSocket::ConnectedState) {
                drain();
                for (int i = 0; i < m_lines.size(); ++i) {
                    if (wanted(m_lines.at(i)))
                        return m_lines.takeAt(i);
                }
                return QString();
            }
            m_socket.waitForReadyRead(100);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QStringList m_lines;
    bool m_connected = false;
};

//! Waits until done() holds, polling; false after kWaitMs.
template <typename Condition>
bool waitUntil(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kWaitMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

//! The value of key=... in a STATUS reply (quoted values unquoted).
inline QString statusField(const QString& status, const QString& key)
{
    const QRegularExpression quoted(QStringLiteral("\\b%1=\"((?:[^\"\\\\]|\\\\.)*)\"").arg(key));
    const QRegularExpressionMatch q = quoted.match(status);
    if (q.hasMatch())
        return q.captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\"")).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    const QRegularExpressionMatch plain = QRegularExpression(QStringLiteral("\\b%1=(\\S*)").arg(key)).match(status);
    return plain.hasMatch() ? plain.captured(1) : QString();
}

} // namespace StationTest
