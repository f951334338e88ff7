/*
 * Serves the line protocol to several clients on one thread. An accepted socket gets a Client in
 * m_clients with its session, input buffer and idle timer; readFrom() cuts the input into lines
 * for StationCommands, and what the session sends comes back through its lineOut signal. The
 * closing flag stops both directions once an end is decided, and drop() does the final cleanup
 * when the socket has disconnected.
 */
#include "TcpPort.h"

#include "Station.h"
#include "StationCommands.h"

#include "core/ConsoleSingleton.h"

#include <QTcpSocket>
#include <QTimer>

namespace Serve {

namespace {

Core::ConsoleSingleton* console()
{
    return Core::ConsoleSingleton::instance();
}

// An IPv4 client on a dual-stack socket shows up as an IPv4-mapped IPv6 address; it is turned back
// to plain IPv4 for the log. Other addresses stay as they are.
QString peerOf(const QTcpSocket* socket)
{
    const QHostAddress address = socket->peerAddress();
    QHostAddress v4 = address;
    bool isV4 = false;
    const quint32 ip = address.toIPv4Address(&isV4);
    if (isV4)
        v4 = QHostAddress(ip);
    return QStringLiteral("%1:%2").arg(v4.toString()).arg(socket->peerPort());
}

} // namespace

// One connection; deleted later, so that no call on the stack outlives it.
struct TcpPort::Client : QObject
{
    QTcpSocket* socket = nullptr;
    ClientSession* session = nullptr;
    // Bytes received after the last complete line.
    QByteArray buffer;
    QTimer idle;
    // Set once the end is decided; from then on no line is run and no session output is written.
    bool closing = false;
};

TcpPort::TcpPort(StationCommands* commands, const Limits& limits, QObject* parent)
    : QObject(parent)
    , m_commands(commands)
    , m_limits(limits)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpPort::accept);
}

// The Client objects have no parent, so close() is what gets them deleted, while m_clients still
// exists.
TcpPort::~TcpPort()
{
    close();
}

bool TcpPort::listen(const QHostAddress& address, quint16 port, QString* error)
{
    // Pending connections are taken at once; the client limit is ours.
    if (!m_server.listen(address, port)) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}

void TcpPort::close()
{
    m_server.close();
    // A copy of the keys, because drop() takes entries out of the hash during the loop.
    const QList<QTcpSocket*> sockets = m_clients.keys();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        drop(socket);
    }
}

void TcpPort::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const QString peer = peerOf(socket);
        if (m_clients.size() >= m_limits.maxClients) {
            console()->warning("Station:: %s refused: %d clients are connected", qPrintable(peer), m_limits.maxClients);
            // A refused socket gets no Client and does not count towards the limit.
            // disconnectFromHost() still sends the queued error line before it closes.
            socket->write(StationCommands::errorLine(CodeTooManyClients,
                                                     QStringLiteral("%1 clients are connected; try later")
                                                         .arg(m_limits.maxClients))
                              .toUtf8()
                          + '\n');
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        // Replies and events are small lines: sent at once, not held back for more.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Client* client = new Client;
        client->socket = socket;
        client->session = new ClientSession(peer, this);
        m_clients.insert(socket, client);
        console()->log("Station:: %s connected (%d clients)", qPrintable(peer), int(m_clients.size()));
        connect(client->session, &ClientSession::lineOut, client, [this, client](const QString& line) {
            if (client->closing)
                return;
            client->socket->write(line.toUtf8() + '\n');
            // A client that does not read what it asked for (events, replies)
            // is closed before it fills the station's memory.
            if (client->socket->bytesToWrite() > m_limits.maxPendingBytes) {
                console()->warning("Station:: %s closed: it reads nothing of %lld bytes queued",
                                   qPrintable(client->session->peer()), client->socket->bytesToWrite());
                // Set before abort(), which emits disconnected and so runs drop() inside this
                // call. abort() throws the queue away; disconnectFromHost() would wait for a
                // client that does not read.
                client->closing = true;
                client->socket->abort();
            }
        });
        client->idle.setSingleShot(true);
        // Only received bytes restart this timer, not lines sent out, so a subscriber that just
        // listens must still send something within the limit.
        connect(&client->idle, &QTimer::timeout, client, [this, client] {
            refuse(client, CodeIdle, QStringLiteral("idle for %1 s; closed").arg(m_limits.idleTimeoutMs / 1000));
        });
        connect(socket, &QTcpSocket::readyRead, client, [this, client] { readFrom(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        client->idle.start(m_limits.idleTimeoutMs);
        socket->write(StationCommands::hello().toUtf8() + '\n');
    }
}

void TcpPort::readFrom(Client* client)
{
    if (client->closing)
        return;
    client->idle.start(m_limits.idleTimeoutMs);
    // Never more than a line over the limit is held.
    const qint64 room = m_limits.maxLineBytes + 2 - client->buffer.size();
    client->buffer += client->socket->read(qMax<qint64>(room, 1) + 64 * 1024);
    int from = 0;
    while (!client->closing) {
        // For "STATUS\r\nSTA" the line end is at 7: "STATUS\r" is run, from becomes 8, and "STA"
        // stays in the buffer for the next read.
        const int end = client->buffer.indexOf('\n', from);
        if (end < 0)
            break;
        const QByteArray line = client->buffer.mid(from, end - from);
        from = end + 1;
        if (line.size() > m_limits.maxLineBytes + 1) { // + the \r of \r\n
            refuse(client, CodeLineTooLong, QStringLiteral("a line over %1 bytes; closed").arg(m_limits.maxLineBytes));
            return;
        }
        // The reply may overrun the output limit and abort the socket in here; the client is still
        // there afterwards because drop() only uses deleteLater(), and the loop then ends on
        // closing.
        m_commands->execute(client->session, line);
        if (client->session->wantsClose()) {
            client->closing = true;
            client->socket->disconnectFromHost();
            return;
        }
    }
    client->buffer.remove(0, from);
    // Catches a line that grows too long before its end has come.
    if (client->buffer.size() > m_limits.maxLineBytes + 1) {
        refuse(client, CodeLineTooLong, QStringLiteral("a line over %1 bytes; closed").arg(m_limits.maxLineBytes));
        return;
    }
    // readyRead does not come again for bytes already waiting in the socket. Going through the
    // event loop gives other clients a turn, and the call lapses if the client is deleted first.
    if (client->socket->bytesAvailable() > 0)
        QTimer::singleShot(0, client, [this, client] { readFrom(client); });
}

// Writes straight to the socket, then sets closing, so the error is the last line the client gets.
// The buffer is cleared, so readFrom() must return right after it.
void TcpPort::refuse(Client* client, int code, const QString& text)
{
    if (client->closing)
        return;
    console()->warning("Station:: %s closed: %s", qPrintable(client->session->peer()), qPrintable(text));
    client->socket->write(StationCommands::errorLine(code, text).toUtf8() + '\n');
    client->closing = true;
    client->buffer.clear();
    client->socket->disconnectFromHost();
}

void TcpPort::drop(QTcpSocket* socket)
{
    // Taking the entry out first makes a second call for the same socket, such as from abort()
    // below, return without effect.
    Client* client = m_clients.take(socket);
    if (!client)
        return;
    if (client->session->statusCount() > 1)
        console()->log("Station:: %s disconnected after %d STATUS", qPrintable(client->session->peer()),
                       client->session->statusCount());
    else
        console()->log("Station:: %s disconnected", qPrintable(client->session->peer()));
    m_commands->forget(client->session);
    client->idle.stop();
    client->closing = true;
    client->session->deleteLater();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    client->deleteLater();
}

} // namespace Serve
