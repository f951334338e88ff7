/*
 * Accepts TCP connections, parses each socket's bytes by peeking, and answers plain requests
 * itself. readFrom() drives a connection: a complete request goes through answer() and guarded()
 * to send(), while an upgrade goes to upgrade(), which checks it and passes the socket to
 * QtWebSockets. The session of such a handshake waits in m_handedOver until the WebSocket server
 * reports the connection, and the socket then goes to PageLiveClients. A socket is served here
 * only while it has an entry in m_connections, so leaving that table is what ends this class's
 * part in it.
 */
#include "OperatorPageServer.h"

#include "HttpWire.h"
#include "PageLiveClients.h"
#include "PageStation.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

// The page's files, built into the program (page.qrc).
static void initPageResources()
{
    // The macro declares a function of the global namespace, so this helper has to stay outside
    // VxMark::Http.
    Q_INIT_RESOURCE(page);
}

namespace VxMark {
namespace Http {

namespace {

// Every answer: nothing cached, nothing framed, scripts and sockets only from here.
HttpResponse guarded(HttpResponse response)
{
    response.withHeader("Cache-Control", "no-store")
        .withHeader("X-Content-Type-Options", "nosniff")
        .withHeader("X-Frame-Options", "DENY")
        .withHeader("Referrer-Policy", "same-origin") // "no-referrer" would send Origin: null with the login form
        .withHeader("Content-Security-Policy",
                    "default-src 'self'; img-src 'self'; connect-src 'self'; frame-ancestors 'none'; form-action 'self'");
    return response;
}

// 303 makes the browser fetch the location with GET after a POST, so reloading the page does not
// send the login form again.
HttpResponse redirect(const QByteArray& location)
{
    HttpResponse r = HttpResponse::text(303, "see " + location);
    r.withHeader("Location", location);
    return r;
}

QString peerOf(const QTcpSocket* socket)
{
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

} // namespace

OperatorPageServer::OperatorPageServer(PageStation* station, QObject* parent)
    : QObject(parent)
    , m_station(station)
    , m_sessions(station->token())
    , m_server(new QTcpServer(this))
    , m_webSockets(new QWebSocketServer(QStringLiteral("vxmark"), QWebSocketServer::NonSecureMode, this))
    , m_live(new PageLiveClients(station, &m_sessions, this))
{
    initPageResources();
    // This limits only connections still waiting in Qt's queue; accept() counts the ones already
    // taken.
    m_server->setMaxPendingConnections(kMaxConnections);
    connect(m_server, &QTcpServer::newConnection, this, &OperatorPageServer::accept);
    // m_webSockets never listens itself; its sockets come from upgrade() through
    // handleConnection(). take() removes the entry, so a session serves one handshake, and a
    // socket without an entry is aborted.
    connect(m_webSockets, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = m_webSockets->nextPendingConnection()) {
            const auto key = qMakePair(socket->peerAddress().toString(), socket->peerPort());
            const QByteArray session = m_handedOver.take(key);
            if (session.isEmpty()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            m_live->add(socket, session);
        }
    });
}

OperatorPageServer::~OperatorPageServer()
{
    // The sockets are children of m_server and outlive this body. Cutting their signals here keeps
    // a late disconnected() from calling into a half-destroyed server.
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
        it.key()->disconnect(this);
}

bool OperatorPageServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!m_server->listen(address, port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(address.toString()).arg(port).arg(m_server->errorString());
        return false;
    }
    return true;
}

quint16 OperatorPageServer::port() const
{
    return m_server->serverPort();
}

QHostAddress OperatorPageServer::address() const
{
    return m_server->serverAddress();
}

QString OperatorPageServer::url() const
{
    const QHostAddress a = address();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(a.toString())
                                                                        : a.toString();
    return QStringLiteral("http://%1:%2/").arg(host).arg(port());
}

void OperatorPageServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // A connection over the limit still gets an answer but no table entry, timer or read
        // handler; it deletes itself once disconnected.
        if (m_connections.size() >= kMaxConnections) {
            socket->write(HttpWire::serialize(guarded(HttpResponse::text(503, "too many connections"))));
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        Connection c;
        // The timer is a child of the socket and goes with it. readFrom() restarts it whenever
        // bytes arrive, so it measures silence and not the age of the connection.
        c.idle = new QTimer(socket);
        c.idle->setSingleShot(true);
        c.idle->start(kIdleMs);
        connect(c.idle, &QTimer::timeout, this, [this, socket] { dropConnection(socket); });
        m_connections.insert(socket, c);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropConnection(socket); });
    }
}

void OperatorPageServer::dropConnection(QTcpSocket* socket)
{
    // Removing the entry first makes a second call harmless, for instance when the timer and the
    // disconnect both lead here. The signals are cut before abort(), which would otherwise report
    // the disconnect back to this method.
    if (!m_connections.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Runs on each readyRead and loops, so several requests that arrived together are answered in
// order. The table is checked on every round because send() may have removed the socket.
void OperatorPageServer::readFrom(QTcpSocket* socket)
{
    // Requests are parsed from what has arrived without consuming it, so a
    // WebSocket handshake stays whole in the socket for QtWebSockets.
    while (m_connections.contains(socket) && socket->bytesAvailable() > 0) {
        m_connections[socket].idle->start(kIdleMs);
        const QByteArray bytes = socket->peek(socket->bytesAvailable());
        HttpRequest request;
        int consumed = 0;
        int status = 0;
        QString error;
        switch (HttpWire::parse(bytes, &request, &consumed, &status, &error)) {
        case HttpWire::Parse::NeedMore:
            // The bytes stay in the socket, and the next readyRead parses the request again from
            // its first byte.
            return;
        case HttpWire::Parse::Bad: {
            HttpResponse r = guarded(HttpResponse::text(status, error.toUtf8()));
            r.keepAlive = false;
            send(socket, r);
            return;
        }
        case HttpWire::Parse::Header:
            upgrade(socket, request);
            return;
        case HttpWire::Parse::Complete: {
            // Takes exactly the answered request out of the socket; what follows it is the start
            // of the next one.
            socket->read(consumed);
            HttpResponse r = guarded(answer(request, peerOf(socket)));
            // The connection stays open only if both the request and the answer want it.
            r.keepAlive = r.keepAlive && request.keepAlive;
            send(socket, r);
            if (!r.keepAlive)
                return;
            break;
        }
        }
    }
}

// With keepAlive off this also ends the server's hold on the socket: disconnectFromHost() lets the
// written bytes go out before closing, and the socket then deletes itself. Callers must not use
// its table entry afterwards.
void OperatorPageServer::send(QTcpSocket* socket, const HttpResponse& response)
{
    socket->write(HttpWire::serialize(response));
    if (!response.keepAlive) {
        socket->disconnectFromHost();
        m_connections.remove(socket);
        socket->disconnect(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Checks path and method, then origin, then session, and the first failure decides the status. A
// refusal is written as plain HTTP and closes the connection, since the handshake bytes were never
// taken out of the socket.
void OperatorPageServer::upgrade(QTcpSocket* socket, const HttpRequest& request)
{
    HttpResponse refusal;
    if (request.path() != "/ws" || request.method != "GET")
        refusal = HttpResponse::text(404, "no such socket");
    else if (!PageSessions::sameOrigin(request))
        refusal = HttpResponse::text(403, "the socket is open to the station's own page only");
    else if (!loggedIn(request))
        refusal = HttpResponse::text(401, "not logged in");
    // Relies on a new HttpResponse having status 200, which here means that no check refused.
    if (refusal.status != 200) {
        refusal.keepAlive = false;
        send(socket, guarded(refusal));
        return;
    }
    // Ours no more: QtWebSockets reads the handshake from the socket.
    m_connections[socket].idle->deleteLater();
    m_connections.remove(socket);
    socket->disconnect(this);
    // The session must be stored before handleConnection(), because the newConnection handler
    // looks it up by this same address and port. It is never empty here, as loggedIn() has just
    // accepted it.
    m_handedOver.insert(qMakePair(socket->peerAddress().toString(), socket->peerPort()),
                        PageSessions::sessionOf(request));
    m_webSockets->handleConnection(socket);
}

bool OperatorPageServer::loggedIn(const HttpRequest& request) const
{
    return m_sessions.valid(PageSessions::sessionOf(request));
}

// The order of the cases is the access rule. Login, logout, the style sheet and the start page
// come before the session check, because a browser without a session needs them; whatever follows
// answers 401 without one. Methods other than GET and the two POST paths end at 405, so POST
// /app.js gets 405 even when logged in.
HttpResponse OperatorPageServer::answer(const HttpRequest& request, const QString& peer)
{
    const QByteArray path = request.path();
    const bool get = request.method == "GET";
    if (request.method == "POST" && path == "/login")
        return login(request, peer);
    if (request.method == "POST" && path == "/logout")
        return logout(request);
    if (!get)
        return HttpResponse::text(405, "not here").withHeader("Allow", "GET, POST");
    if (path == "/style.css")
        return asset(QStringLiteral(":/page/style.css"), "text/css; charset=utf-8");
    if (path == "/" || path == "/index.html")
        return loggedIn(request) ? asset(QStringLiteral(":/page/index.html"), "text/html; charset=utf-8")
                                 : loginPage(200, false);
    if (!loggedIn(request))
        return HttpResponse::text(401, "not logged in");
    if (path == "/app.js")
        return asset(QStringLiteral(":/page/app.js"), "text/javascript; charset=utf-8");
    if (path == "/field.png") {
        QString error;
        HttpResponse r;
        r.body = m_station->fieldPicture(&error);
        // An empty picture is the sign of failure; the reason is then in error.
        if (r.body.isEmpty())
            return HttpResponse::text(404, error.toUtf8());
        r.contentType = "image/png";
        return r;
    }
    return HttpResponse::text(404, "no such page");
}

// The origin is checked before the token, so a form posted from another site is turned away
// whatever token it carries. Success creates a session and sends the browser to the start page
// with its cookie.
HttpResponse OperatorPageServer::login(const HttpRequest& request, const QString& peer)
{
    if (!PageSessions::sameOrigin(request))
        return HttpResponse::text(403, "log in from the station's own page");
    if (!m_sessions.tokenMatches(HttpRequest::formValue(request.body, "token"))) {
        emit m_station->logLine(QStringLiteral("page: login from %1 refused (wrong token)").arg(peer));
        return loginPage(401, true);
    }
    emit m_station->logLine(QStringLiteral("page: login from %1").arg(peer));
    return redirect("/").withHeader("Set-Cookie", PageSessions::cookieHeader(m_sessions.create()));
}

HttpResponse OperatorPageServer::logout(const HttpRequest& request)
{
    if (!PageSessions::sameOrigin(request))
        return HttpResponse::text(403, "log out from the station's own page");
    const QByteArray session = PageSessions::sessionOf(request);
    // Only a valid id is revoked, so made-up cookies do not fill the revoked set. Revoking comes
    // before closing the live pages, so a command still arriving from one of them is refused. The
    // cookie is cleared in either case.
    if (m_sessions.valid(session)) {
        m_sessions.revoke(session);
        m_live->closeSession(session);
    }
    return redirect("/").withHeader("Set-Cookie", PageSessions::cookieHeader(QByteArray()));
}

HttpResponse OperatorPageServer::loginPage(int status, bool refused) const
{
    HttpResponse r = asset(QStringLiteral(":/page/login.html"), "text/html; charset=utf-8");
    r.status = status;
    // The text must match login.html character for character; otherwise nothing is replaced and
    // the notice stays hidden.
    if (refused)
        r.body.replace("<p id=\"refused\" hidden>", "<p id=\"refused\">");
    return r;
}

HttpResponse OperatorPageServer::asset(const QString& resource, const QByteArray& type) const
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return HttpResponse::text(500, "page file missing: " + resource.toUtf8());
    HttpResponse r;
    r.contentType = type;
    r.body = file.readAll();
    return r;
}

} // namespace Http
} // namespace VxMark
