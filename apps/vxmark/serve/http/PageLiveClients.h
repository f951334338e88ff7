#pragma once
// The WebSocket side of the operator page. Each page connection is a client
// of the station's dispatcher: a JSON message {"id": n, "command": "START"}
// becomes that command line, its reply line goes back as {"type": "reply"}.
// One subscribed client of the server's own (the monitor) receives the
// station's events; they go to every page with the status that follows
// them, and feed the list of the last marks and the marks per minute.
// Messages are listed in docs/operator-page.md. Main thread.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>

class QWebSocket;

namespace VxMark {
namespace Http {

class PageSessions;
class PageStation;

class PageLiveClients : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxClients = 16;
    static constexpr int kRecentMarks = 50;
    static constexpr int kMaxMessageBytes = 8 * 1024;

    //! Neither is owned; both outlive this object.
    PageLiveClients(PageStation* station, const PageSessions* sessions, QObject* parent = nullptr);
    ~PageLiveClients() override;

    //! Takes the socket of a checked handshake; false (socket closed) when full.
    bool add(QWebSocket* socket, const QByteArray& session);
    //! Closes the sockets of a session that logged out.
    void closeSession(const QByteArray& session);
    int count() const { return m_clients.size(); }

    //! The page may send this command line (the station still checks it).
    static bool pageCommand(const QString& line);
    //! Marks per minute over the last minute of mark times (ms since epoch, oldest first).
    static double marksPerMinute(const QList<qint64>& times, qint64 nowMs);

private:
    struct Client
    {
        QWebSocket* socket = nullptr;
        QByteArray session;
        int stationClient = -1;
    };
    struct Mark
    {
        QDateTime time;
        QString number;
        QString contents;
    };

    void received(QWebSocket* socket, const QString& text);
    void closed(QWebSocket* socket);
    void event(int stationClient, const QString& line);
    void sendStatus();
    void broadcast(const QJsonObject& message);
    static void send(QWebSocket* socket, const QJsonObject& message);
    QJsonObject hello() const;
    QJsonObject markJson(const Mark& mark) const;
    int indexOf(QWebSocket* socket) const;

    PageStation* m_station;          //!< not owned
    const PageSessions* m_sessions;  //!< not owned
    int m_monitor = -1;              //!< the dispatcher client whose events we show
    QList<Client> m_clients;
    QList<Mark> m_recent;            //!< oldest first, at most kRecentMarks
    QList<qint64> m_markTimes;       //!< ms since epoch of the marks of the last minute
};

} // namespace Http
} // namespace VxMark
