/*
 * Connects browser pages to the station's command dispatcher. received() checks a page's JSON
 * message and queues its command, runNext() hands the head of the queue to the station, and line()
 * matches the station's next answer to that head, replies to the page and starts the next command.
 * Events take another path: they arrive on the monitor client, and monitorLine() sends them to
 * every page and then asks for a fresh status. The station may answer inside command(), so a
 * client's state has to be in order before that call.
 */
#include "PageLiveClients.h"

#include "PageSessions.h"
#include "PageStation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

namespace VxMark {
namespace Http {

namespace {

// Commands a page may send: what an operator does at the station. Logins,
// loading jobs and the connection's own commands stay with the TCP port.
const char* const kPageVerbs[] = {"START", "STOP", "TRIGGER", "SET", "STATUS", "FIND", "TEST", "ACK"};

// Only spaces separate and leading ones are skipped: "  set speed 3" gives "SET", while a tab
// would remain part of the verb.
QString verbOf(const QString& line)
{
    return line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
}

QJsonObject typed(const char* type)
{
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)}};
}

} // namespace

PageLiveClients::PageLiveClients(PageStation* station, const PageSessions* sessions, QObject* parent)
    : QObject(parent)
    , m_station(station)
    , m_sessions(sessions)
{
    connect(m_station, &PageStation::lineOut, this, &PageLiveClients::line);
    // The last argument makes this the subscribed client, whereas add() opens the pages with
    // false. A line that arrives while openClient() still runs finds neither monitor nor page and
    // is dropped by line().
    m_monitor = m_station->openClient(QStringLiteral("operator page"), true);
}

PageLiveClients::~PageLiveClients()
{
    for (Client* c : qAsConst(m_clients)) {
        // Without this, abort() could enter closed(), which would delete the same client and
        // change the list during the loop.
        c->socket->disconnect(this);
        m_station->closeClient(c->stationClient);
        c->socket->abort();
        delete c->socket;
        delete c;
    }
    m_station->closeClient(m_monitor);
}

// Compares the whole verb without regard to case: "start 5" passes, "STARTX" does not. Arguments
// are not looked at.
bool PageLiveClients::pageCommand(const QString& line)
{
    const QString verb = verbOf(line);
    for (const char* v : kPageVerbs) {
        if (verb == QLatin1String(v))
            return true;
    }
    return false;
}

// Takes ownership of the socket and pairs it with a station client of its own, so replies are told
// apart by client number. When full, the socket is closed and deletes itself, and no station
// client is opened.
bool PageLiveClients::add(QWebSocket* socket, const QByteArray& session)
{
    if (m_clients.size() >= kMaxClients) {
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("too many pages open"));
        socket->deleteLater();
        return false;
    }
    socket->setParent(this);
    // Both limits are needed, since one message may be split over several frames. QtWebSockets
    // enforces them before received() sees any text.
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    Client* c = new Client;
    c->socket = socket;
    c->session = session;
    c->stationClient = m_station->openClient(
        QStringLiteral("page %1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()), false);
    m_clients.append(c);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { received(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [socket](const QByteArray&) {
        socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("text messages only"));
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { closed(socket); });
    QJsonObject hello = typed("hello");
    hello.insert(QStringLiteral("station"), m_station->stationName());
    hello.insert(QStringLiteral("marks"), m_station->recentMarks(kRecentMarks));
    send(socket, hello);
    // Comes after the client is in m_clients, because the status is broadcast to that list; the
    // pages already open receive it too.
    askStatus();
    return true;
}

// One session may have several pages open, so the loop goes on after a match. The logout message
// goes out before the close, so the page can tell a logout from a lost connection.
void PageLiveClients::closeSession(const QByteArray& session)
{
    for (Client* c : qAsConst(m_clients)) {
        if (c->session == session) {
            send(c->socket, typed("logout"));
            c->socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("logged out"));
        }
    }
}

PageLiveClients::Client* PageLiveClients::find(QWebSocket* socket)
{
    for (Client* c : qAsConst(m_clients)) {
        if (c->socket == socket)
            return c;
    }
    return nullptr;
}

PageLiveClients::Client* PageLiveClients::findStationClient(int stationClient)
{
    for (Client* c : qAsConst(m_clients)) {
        if (c->stationClient == stationClient)
            return c;
    }
    return nullptr;
}

void PageLiveClients::closed(QWebSocket* socket)
{
    Client* c = find(socket);
    if (!c)
        return;
    // The client leaves the list before the station hears of it, so a line sent during
    // closeClient() finds nobody.
    m_clients.removeOne(c);
    m_station->closeClient(c->stationClient);
    delete c;
    // Deleted later because this runs inside the socket's own signal.
    socket->deleteLater();
}

// The id goes back exactly as the page sent it, of whatever JSON type; a message without an id
// gets a reply without one.
QJsonObject PageLiveClients::reply(const QJsonValue& id, const QString& command, const QString& line)
{
    QJsonObject r = typed("reply");
    r.insert(QStringLiteral("id"), id);
    r.insert(QStringLiteral("command"), command);
    r.insert(QStringLiteral("line"), line);
    return r;
}

// Each message gets one reply, either an error at once or the station's line later. The session is
// checked again every time because it can run out while the socket stays open.
void PageLiveClients::received(QWebSocket* socket, const QString& text)
{
    Client* c = find(socket);
    if (!c)
        return;
    // A session ends while its page is open (logout, expiry): no more commands.
    if (!m_sessions->valid(c->session)) {
        send(socket, typed("logout"));
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not logged in"));
        return;
    }
    // Text that is not a JSON object gives an empty one, hence an empty command and the first
    // error below.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonValue id = message.value(QStringLiteral("id"));
    const QString command = message.value(QStringLiteral("command")).toString().trimmed();
    // pageCommand() sees only the first verb, so "START 1" followed by a line break and a second
    // command would otherwise pass as START.
    if (command.isEmpty() || command.contains(QLatin1Char('\n')) || command.contains(QLatin1Char('\r'))) {
        send(socket, reply(id, command, QStringLiteral("ERR 400 the page sends one command line as {\"id\": n, \"command\": \"...\"}")));
    } else if (!pageCommand(command)) {
        send(socket, reply(id, command, QStringLiteral("ERR 400 not a command of the operator page: %1").arg(verbOf(command).left(40))));
    } else if (c->queue.size() >= kMaxQueued) {
        send(socket, reply(id, command, QStringLiteral("ERR 429 too many commands waiting; wait for the replies")));
    } else {
        c->queue.enqueue({id, command});
        if (!c->busy)
            runNext(c);
    }
}

// Call only when no command of this client is at the station. The head stays in the queue until
// line() has the answer, as its id is needed there; busy is set first because that answer may come
// before command() returns.
void PageLiveClients::runNext(Client* client)
{
    if (client->queue.isEmpty())
        return;
    client->busy = true;
    const int stationClient = client->stationClient;
    m_station->command(stationClient, client->queue.head().line); // the reply may arrive inside
}

void PageLiveClients::line(int stationClient, const QString& text)
{
    if (stationClient == m_monitor) {
        monitorLine(text);
        return;
    }
    Client* c = findStationClient(stationClient);
    // Events reach the pages through the monitor, so here they must not be taken for a reply, and
    // a line with nothing waiting belongs to no command.
    if (!c || text.startsWith(QLatin1String("EVT ")) || c->queue.isEmpty())
        return;
    // Any other line answers the head. With START (id 7) and STATUS (id 8) queued, the first line
    // goes back with id 7, all pages get a fresh status, and only then is STATUS sent.
    const Waiting done = c->queue.dequeue();
    c->busy = false;
    send(c->socket, reply(done.id, done.line, text));
    const QString verb = verbOf(done.line);
    if (verb != QLatin1String("STATUS") && verb != QLatin1String("FIND"))
        askStatus();
    runNext(c);
}

void PageLiveClients::monitorLine(const QString& text)
{
    if (text.startsWith(QLatin1String("OK STATUS"))) {
        QJsonObject status = typed("status");
        status.insert(QStringLiteral("line"), text);
        broadcast(status);
        return;
    }
    if (!text.startsWith(QLatin1String("EVT ")))
        return; // the monitor's own login and subscription
    QJsonObject event = typed("event");
    event.insert(QStringLiteral("line"), text);
    if (text.startsWith(QLatin1String("EVT MARKED "))) {
        // The newest mark travels with its event, so the page need not ask for it; if the station
        // has none, the event goes without.
        const QJsonArray last = m_station->recentMarks(1);
        if (!last.isEmpty())
            event.insert(QStringLiteral("mark"), last.first());
    }
    broadcast(event);
    // The answer comes back through the OK STATUS branch above, which asks for nothing more, so
    // one event leads to one status.
    askStatus();
}

void PageLiveClients::askStatus()
{
    // With no page open there is nobody to show a status to, so the station is not asked.
    if (m_clients.isEmpty())
        return;
    m_station->command(m_monitor, QStringLiteral("STATUS"));
}

void PageLiveClients::broadcast(const QJsonObject& message)
{
    for (Client* c : qAsConst(m_clients))
        send(c->socket, message);
}

void PageLiveClients::send(QWebSocket* socket, const QJsonObject& message)
{
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

} // namespace Http
} // namespace VxMark
