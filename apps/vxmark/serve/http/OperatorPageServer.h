#pragma once
// The operator page of the station over HTTP: one page and its assets from
// the program's resources, the login, the field picture, and the WebSocket
// (/ws) that carries commands and live updates (PageLiveClients). Requests
// are parsed by HttpWire; a WebSocket handshake is checked here (session
// cookie, same origin) and then handed to QtWebSockets untouched. Loopback
// by default; every answer but the login page and its style sheet needs a
// valid session, every action also the page's own origin. Main thread.
#include "HttpMessage.h"
#include "PageSessions.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPair>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocketServer;

namespace VxMark {
namespace Http {

class PageLiveClients;
class PageStation;

class OperatorPageServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 32; //!< HTTP connections at once
    static constexpr int kIdleMs = 30000;      //!< an HTTP connection silent this long is closed

    //! station is not owned and outlives the server.
    explicit OperatorPageServer(PageStation* station, QObject* parent = nullptr);
    ~OperatorPageServer() override;

    //! Starts listening; false with the reason in *error.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const;
    QHostAddress address() const;
    //! "http://HOST:PORT/" of the page.
    QString url() const;

    //! The answer to one complete request (not a WebSocket handshake).
    HttpResponse answer(const HttpRequest& request, const QString& peer);

private:
    struct Connection
    {
        QByteArray received;
        QTimer* idle = nullptr;
    };

    void accept();
    void readFrom(QTcpSocket* socket);
    void send(QTcpSocket* socket, const HttpResponse& response);
    void upgrade(QTcpSocket* socket, const HttpRequest& request);
    void dropConnection(QTcpSocket* socket);

    HttpResponse login(const HttpRequest& request, const QString& peer);
    HttpResponse logout(const HttpRequest& request);
    HttpResponse loginPage(int status, bool refused) const;
    HttpResponse asset(const QString& resource, const QByteArray& type) const;
    bool loggedIn(const HttpRequest& request) const;

    PageStation* m_station;        //!< not owned
    PageSessions m_sessions;
    QTcpServer* m_server;          //!< child
    QWebSocketServer* m_webSockets; //!< child; handshakes we have checked
    PageLiveClients* m_live;       //!< child
    QHash<QTcpSocket*, Connection> m_connections;
    //! Session of a handshake handed to m_webSockets, by the peer's address and port.
    QHash<QPair<QString, quint16>, QByteArray> m_handedOver;
};

} // namespace Http
} // namespace VxMark
