#pragma once
// The station's command language, shared by every front end: one command
// line in, one reply line out ("OK ..." or "ERR <code> <text>"), events as
// "EVT ..." lines to the sessions that subscribed. The TCP port, the Modbus
// bridge and the operator page all go through execute(), so each gets the
// same checks, codes and log lines. Main (Qt) thread only.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace Serve {

class Station;

//! One client of a front end: its address, its access and its
//! subscription. The front end connects lineOut to its connection.
class ClientSession : public QObject
{
    Q_OBJECT

public:
    explicit ClientSession(const QString& peer, QObject* parent = nullptr)
        : QObject(parent)
        , m_peer(peer)
    {
    }

    QString peer() const { return m_peer; }
    bool isAuthenticated() const { return m_authenticated; }
    bool isSubscribed() const { return m_subscribed; }
    //! QUIT was given, or the session broke a rule: close after the reply.
    bool wantsClose() const { return m_close; }

    //! Whether execute() logs this session's commands (default): a front end's
    //! own refreshes (the operator page's STATUS after each event) are not logged.
    void setLogCommands(bool log) { m_logCommands = log; }
    bool logsCommands() const { return m_logCommands; }
    //! STATUS commands of the session: only the first is logged (a client
    //! that polls would fill the log); the count goes with its disconnect.
    int statusCount() const { return m_statusCount; }

    //! Sends one line (without its line end) to the client.
    void send(const QString& line) { emit lineOut(line); }

signals:
    void lineOut(const QString& line);

private:
    friend class StationCommands;
    QString m_peer;
    bool m_authenticated = false;
    bool m_subscribed = false;
    bool m_close = false;
    bool m_logCommands = true;
    int m_statusCount = 0;
    int m_badTokens = 0;
};

class StationCommands : public QObject
{
    Q_OBJECT

public:
    //! The protocol version in HELLO.
    static constexpr int ProtocolVersion = 1;
    //! Wrong tokens a session may give before it is closed.
    static constexpr int MaxBadTokens = 3;

    //! station and token (the station's secret) are not owned.
    StationCommands(Station* station, const QString& token, QObject* parent = nullptr);

    //! "HELLO vxmark <version> <protocol version>", sent on connect.
    static QString hello();

    //! Runs one line (without its line end; a trailing \r is dropped). The
    //! reply goes to session->send(): at once, or for START once the board
    //! took or refused the start. A line that is not UTF-8 is refused.
    //! Empty lines are ignored.
    void execute(ClientSession* session, const QByteArray& line);

    //! "ERR <code> <text>" with the text on one line.
    static QString errorLine(int code, const QString& text);
    //! A text as one quoted word: "..." with \" and \\ escaped, line ends as spaces.
    static QString quoted(const QString& text);

    //! A session leaves (its connection closed): no more events to it.
    void forget(ClientSession* session);

    Station* station() const { return m_station; }

signals:
    //! Every event line, as subscribers get it (for front ends that show all).
    void event(const QString& line);

private:
    QString run(ClientSession* session, const QString& command, const QString& arguments);
    QString status() const;
    QString find(const QString& content) const;
    void publish(const QString& line);

    Station* m_station;
    QString m_token;
    QList<QPointer<ClientSession>> m_subscribers;
};

} // namespace Serve
