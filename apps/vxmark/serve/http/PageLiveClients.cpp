#include "PageLiveClients.h"

#include "PageSessions.h"
#include "PageStation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

namespace VxMark {
namespace Http {

namespace {

constexpr qint64 kMinuteMs = 60000;

// Commands a page may send: what an operator does at the station. Logins,
// loading jobs and the connection's own commands stay with the TCP port.
const char* const kPageVerbs[] = {"START", "STOP", "TRIGGER", "SET", "STATUS", "FIND", "TEST"};

QString verbOf(const QString& line)
{
    return line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
}

} // namespace

PageLiveClients::PageLiveClients(PageStation* station, const PageSessions* sessions, QObject* parent)
    : QObject(parent)
    , m_station(station)
    , m_sessions(sessions)
{
    connect(m_station, &PageStation::eventLine, this, &PageLiveClients::event);
    m_monitor = m_station->openClient(QStringLiteral("operator page"), true);
}

PageLiveClients::~PageLiveClients()
{
    for (const Client& c : qAsConst(m_clients)) {
        c.socket->disconnect(this);
        m_station->closeClient(c.stationClient);
        c.socket->abort();
        delete c.socket;
    }
    m_station->closeClient(m_monitor);
}

bool PageLiveClients::pageCommand(const QString& line)
{
    const QString verb = verbOf(line);
    for (const char* v : kPageVerbs) {
        if (verb == QLatin1String(v))
            return true;
    }
    return false;
}

double PageLiveClients::marksPerMinute(const QList<qint64>& times, qint64 nowMs)
{
    int first = 0;
    while (first < times.size() && times.at(first) < nowMs - kMinuteMs)
        ++first;
    const int n = times.size() - first;
    if (n < 2)
        return n;
    // The rate between the first and the last mark of the minute, so that a
    // run that began ten seconds ago shows its pace, not its count.
    const qint64 span = times.last() - times.at(first);
    return span > 0 ? (n - 1) * double(kMinuteMs) / double(span) : double(n);
}

bool PageLiveClients::add(QWebSocket* socket, const QByteArray& session)
{
    if (m_clients.size() >= kMaxClients) {
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("too many pages open"));
        socket->deleteLater();
        return false;
    }
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    Client c;
    c.socket = socket;
    c.session = session;
    c.stationClient = m_station->openClient(
        QStringLiteral("page %1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()), false);
    m_clients.append(c);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { received(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [socket](const QByteArray&) {
        socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("text messages only"));
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { closed(socket); });
    send(socket, hello());
    sendStatus();
    return true;
}

void PageLiveClients::closeSession(const QByteArray& session)
{
    for (const Client& c : qAsConst(m_clients)) {
        if (c.session == session) {
            send(c.socket, QJsonObject{{QStringLiteral("type"), QStringLiteral("logout")}});
            c.socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("logged out"));
        }
    }
}

int PageLiveClients::indexOf(QWebSocket* socket) const
{
    for (int i = 0; i < m_clients.size(); ++i) {
        if (m_clients.at(i).socket == socket)
            return i;
    }
    return -1;
}

void PageLiveClients::closed(QWebSocket* socket)
{
    const int i = indexOf(socket);
    if (i < 0)
        return;
    m_station->closeClient(m_clients.at(i).stationClient);
    m_clients.removeAt(i);
    socket->deleteLater();
}

void PageLiveClients::received(QWebSocket* socket, const QString& text)
{
    const int i = indexOf(socket);
    if (i < 0)
        return;
    const Client client = m_clients.at(i);
    // A session ends while its page is open (logout, expiry): no more commands.
    if (!m_sessions->valid(client.session)) {
        send(socket, QJsonObject{{QStringLiteral("type"), QStringLiteral("logout")}});
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not logged in"));
        return;
    }
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString line = message.value(QStringLiteral("command")).toString().trimmed();
    QJsonObject reply{{QStringLiteral("type"), QStringLiteral("reply")},
                      {QStringLiteral("id"), message.value(QStringLiteral("id"))},
                      {QStringLiteral("command"), line}};
    if (line.isEmpty() || line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'))) {
        reply.insert(QStringLiteral("line"), QStringLiteral("ERR 2 the page sends one command line as {\"id\": n, \"command\": \"...\"}"));
    } else if (!pageCommand(line)) {
        reply.insert(QStringLiteral("line"), QStringLiteral("ERR 2 not a command of the operator page: %1").arg(verbOf(line)));
    } else {
        reply.insert(QStringLiteral("line"), m_station->command(client.stationClient, line));
    }
    send(socket, reply);
    if (verbOf(line) != QLatin1String("STATUS") && verbOf(line) != QLatin1String("FIND"))
        sendStatus();
}

void PageLiveClients::event(int stationClient, const QString& line)
{
    if (stationClient != m_monitor)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("event")},
                        {QStringLiteral("line"), line},
                        {QStringLiteral("time"), now.toString(Qt::ISODateWithMs)}};
    if (line.startsWith(QLatin1String("EVT MARKED "))) {
        Mark mark;
        mark.time = now;
        mark.number = line.section(QLatin1Char(' '), 2, 2);
        mark.contents = line.section(QLatin1Char(' '), 3);
        m_recent.append(mark);
        while (m_recent.size() > kRecentMarks)
            m_recent.removeFirst();
        m_markTimes.append(now.toMSecsSinceEpoch());
        while (!m_markTimes.isEmpty() && m_markTimes.first() < now.toMSecsSinceEpoch() - kMinuteMs)
            m_markTimes.removeFirst();
        message.insert(QStringLiteral("mark"), markJson(mark));
    }
    broadcast(message);
    sendStatus();
}

void PageLiveClients::sendStatus()
{
    if (m_clients.isEmpty())
        return;
    const QString line = m_station->command(m_monitor, QStringLiteral("STATUS"));
    broadcast(QJsonObject{{QStringLiteral("type"), QStringLiteral("status")},
                          {QStringLiteral("line"), line},
                          {QStringLiteral("marksPerMinute"),
                           marksPerMinute(m_markTimes, QDateTime::currentMSecsSinceEpoch())}});
}

QJsonObject PageLiveClients::markJson(const Mark& mark) const
{
    return QJsonObject{{QStringLiteral("time"), mark.time.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("number"), mark.number},
                       {QStringLiteral("contents"), mark.contents},
                       {QStringLiteral("station"), m_station->stationName()}};
}

QJsonObject PageLiveClients::hello() const
{
    QJsonArray marks;
    for (const Mark& m : m_recent)
        marks.append(markJson(m));
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("hello")},
                       {QStringLiteral("station"), m_station->stationName()},
                       {QStringLiteral("marks"), marks}};
}

void PageLiveClients::broadcast(const QJsonObject& message)
{
    for (const Client& c : qAsConst(m_clients))
        send(c.socket, message);
}

void PageLiveClients::send(QWebSocket* socket, const QJsonObject& message)
{
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

} // namespace Http
} // namespace VxMark
