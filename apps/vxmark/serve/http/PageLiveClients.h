#pragma once
// The WebSocket side of the operator page. Each page connection is a client
// of the station's dispatcher: a JSON message {"id": n, "command": "START"}
// becomes that command line, its reply line goes back as {"type": "reply"}.
// A client's commands run one after the other, so each reply finds its id.
// One subscribed client of the server's own (the monitor) receives the
// station's events; they go to every page with the status that follows.
// Marks, counts and rates are the station's: nothing is kept here but the
// connections. Messages are listed in docs/operator-page.md. Main thread.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQueue>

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
    static constexpr int kMaxQueued = 32; //!< commands of one page waiting for their turn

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

private:
    struct Waiting
    {
        QJsonValue id;
        QString line;
    };
    struct Client
    {
        QWebSocket* socket = nullptr;
        QByteArray session;
        int stationClient = -1;
        QQueue<Waiting> queue; //!< the first is at the station when busy
        bool busy = false;
    };

    void received(QWebSocket* socket, const QString& text);
    void closed(QWebSocket* socket);
    void line(int stationClient, const QString& text);
    void monitorLine(const QString& text);
    void runNext(Client* client);
    void askStatus();
    void broadcast(const QJsonObject& message);
    static void send(QWebSocket* socket, const QJsonObject& message);
    static QJsonObject reply(const QJsonValue& id, const QString& command, const QString& line);
    Client* find(QWebSocket* socket);
    Client* findStationClient(int stationClient);

    PageStation* m_station;          //!< not owned
    const PageSessions* m_sessions;  //!< not owned
    int m_monitor = -1;              //!< the dispatcher client whose events we show
    QList<Client*> m_clients;        //!< owned
};

} // namespace Http
} // namespace VxMark
