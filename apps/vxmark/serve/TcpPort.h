#pragma once
// The line protocol on TCP: HELLO on connect, one command per line into
// StationCommands, its replies and events back. The limits hold per client
// (line length, idle time, output a client does not read) and for the port
// (clients at once); a client that breaks one gets ERR and is closed while
// the others go on. Main (Qt) thread only.
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace Serve {

class StationCommands;

class TcpPort : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int maxClients = 8;
        int maxLineBytes = 4096;
        int idleTimeoutMs = 300000;
        //! Output queued for a client that does not read it, before it is closed.
        qint64 maxPendingBytes = 4 * 1024 * 1024;
    };

    TcpPort(StationCommands* commands, const Limits& limits, QObject* parent = nullptr);
    ~TcpPort() override;

    //! Listens; false with the reason.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return m_server.serverPort(); }
    QHostAddress address() const { return m_server.serverAddress(); }
    //! Closes the port and every client.
    void close();
    int clients() const { return m_clients.size(); }

private:
    struct Client;

    void accept();
    void readFrom(Client* client);
    //! Sends ERR and closes the client (the others go on).
    void refuse(Client* client, int code, const QString& text);
    void drop(QTcpSocket* socket);

    StationCommands* m_commands;
    Limits m_limits;
    QTcpServer m_server;
    QHash<QTcpSocket*, Client*> m_clients;
};

} // namespace Serve
