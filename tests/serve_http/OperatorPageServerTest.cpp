// The operator page's server over real sockets, with a station double that
// records the command lines it is given: which requests need a session and
// the page's origin, the login, and the WebSocket that carries commands and
// events. One server for the whole binary.
#include "OperatorPageServer.h"
#include "PageSessions.h"
#include "PageStation.h"

#include "EventLoop.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace VxMark::Http;
using TestSupport::waitUntil;

namespace {

const QByteArray kToken = "page-test-token-0123456789abcdef";

// Stands in for the station behind the server. Replies and events leave through lineOut with the
// id of the client they are for, and the tests read the public fields directly to see what reached
// the station.
class StationDouble : public PageStation
{
public:
    QByteArray token() const override { return kToken; }
    int openClient(const QString&, bool subscribed) override
    {
        // Ids start at 1 and are not reused, so the -1 in monitor matches no client.
        const int id = ++lastClient;
        // Only the latest subscribed client is remembered, and mark() sends its event to that one
        // id. Several pages can see a mark only if the server passes it on to them.
        if (subscribed)
            monitor = id;
        open.append(id);
        return id;
    }
    void closeClient(int client) override { open.removeAll(client); }
    void command(int client, const QString& line) override
    {
        // STATUS is answered but not recorded, so status queries from the server do not disturb
        // the tests that compare lines exactly.
        if (line == QLatin1String("STATUS")) {
            emit lineOut(client, QStringLiteral("OK STATUS state=ready done=%1 total=5").arg(done));
            return;
        }
        lines.append(line);
        // As the station's START: answered once the board took it, after later commands' replies could be.
        if (line.startsWith(QLatin1String("START"))) {
            // A zero timer fires from the event loop, after command() has returned, so a later
            // command can get its reply first. With this as the context object, the timer is
            // dropped if the double is destroyed before then.
            QTimer::singleShot(0, this, [this, client] { emit lineOut(client, QStringLiteral("OK started 3")); });
            return;
        }
        // Whatever is neither STATUS nor START gets this error, which gives the tests a refusal
        // that comes from the station and not from the server.
        emit lineOut(client, QStringLiteral("ERR 513 the document leaves the field"));
    }
    QJsonArray recentMarks(int n) const override
    {
        QJsonArray last;
        // Starts n entries before the end but never below 0: with 3 marks, n = 2 starts at index 1
        // and n = 5 at index 0. The order stays oldest first.
        for (int i = qMax(0, marks.size() - n); i < marks.size(); ++i)
            last.append(marks.at(i));
        return last;
    }
    QByteArray fieldPicture(QString*) override
    {
        // A new QImage has uninitialised pixels, hence the fill. The encoded bytes carry "PNG" in
        // their signature, which the field picture's route row looks for.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
    QString stationName() const override { return QStringLiteral("cell-7"); }
    void mark(const QString& contents)
    {
        // The count and the list of marks are updated before the event goes out, so a listener
        // that asks for STATUS or the recent marks in answer to it already finds this mark.
        ++done;
        QJsonArray all = marks;
        all.append(QJsonObject{{QStringLiteral("time"), QStringLiteral("2027-01-01T07:00:00Z")},
                               {QStringLiteral("number"), done},
                               {QStringLiteral("contents"), contents},
                               {QStringLiteral("station"), stationName()}});
        marks = all;
        emit lineOut(monitor, QStringLiteral("EVT MARKED %1 %2").arg(done).arg(contents));
    }

    int lastClient = 0;
    int monitor = -1;
    int done = 0;
    // Ids opened and not yet closed; its size tells whether a refused page got as far as the
    // station.
    QList<int> open;
    QStringList lines;
    QJsonArray marks;
};

// An HTTP answer split at its blank line. The status stays 0 if no number could be read.
struct Reply
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n')) {
            // Header names are matched without regard to case, and the colon keeps a name from
            // matching a longer one. The first match wins, and trimming removes the carriage
            // return left by the split at the newline. An absent header gives an empty array,
            // which the tests use to show that no cookie was set.
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        }
        return QByteArray();
    }
};

class OperatorPageServerTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once for each test suite, and every fixture derived from this class is
    // a suite of its own, so each gets a new double and server. Within a suite, sessions, marks
    // and counts carry over from test to test.
    static void SetUpTestSuite()
    {
        station = new StationDouble;
        server = new OperatorPageServer(station);
        QString error;
        // Port 0 lets the system pick a free port, so the tests ask server->port() for it when
        // they build addresses and origins.
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
        QObject::connect(station, &PageStation::logLine, [](const QString& line) { logs.append(line); });
    }
    static void TearDownTestSuite()
    {
        // The server was given a pointer to the station, so it goes first.
        delete server;
        delete station;
    }
    // Only the recorded commands start afresh; tests that use done or open have to work from their
    // current values.
    void SetUp() override { station->lines.clear(); }

    static QByteArray host() { return "127.0.0.1:" + QByteArray::number(server->port()); }
    static QByteArray origin() { return "http://" + host(); }

    //! One request on a fresh connection; the answer read whole.
    static Reply request(const QByteArray& method, const QByteArray& path, const QByteArray& cookie = {},
                         const QByteArray& originHeader = {}, const QByteArray& body = {})
    {
        // The request is written by hand on a plain socket, so paths and headers reach the server
        // exactly as given. Empty arguments leave their header out altogether, which is how a row
        // tests a missing Origin. The checks here are EXPECT because ASSERT needs a function that
        // returns void.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        QByteArray bytes = method + ' ' + path + " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n";
        if (!cookie.isEmpty())
            bytes += "Cookie: " + PageSessions::kCookieName + '=' + cookie + "\r\n";
        if (!originHeader.isEmpty())
            bytes += "Origin: " + originHeader + "\r\n";
        if (!body.isEmpty())
            bytes += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        socket.write(bytes + "\r\n" + body);
        QByteArray received;
        // The request asks for "Connection: close", so the disconnect marks the end of the answer
        // and no length has to be parsed. A server that kept the connection open would make this
        // wait fail.
        EXPECT_TRUE(waitUntil([&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        })) << received.toStdString();
        received += socket.readAll();
        Reply r;
        const int end = received.indexOf("\r\n\r\n");
        r.head = received.left(end);
        r.body = received.mid(end + 4);
        // "HTTP/1.1 " is nine characters long, so the three digits after it are the status:
        // "HTTP/1.1 404 Not Found" gives 404.
        r.status = received.mid(9, 3).toInt();
        return r;
    }

    //! A session id from a login with the right token.
    static QByteArray login()
    {
        const Reply r = request("POST", "/login", {}, origin(), "token=" + kToken);
        const QByteArray cookie = r.header("Set-Cookie");
        // Takes what lies between the first "=" and the first ";": from "n=abc; HttpOnly" it is
        // "abc", with start 2 and length 5 - 2 = 3. If the login was refused, the result is empty,
        // and request() then sends no cookie at all.
        const int start = cookie.indexOf('=') + 1;
        return cookie.mid(start, cookie.indexOf(';') - start);
    }

    static StationDouble* station;
    static OperatorPageServer* server;
    // Collects across tests and suites, so a test that counts lines has to clear it first.
    static QStringList logs;
};

StationDouble* OperatorPageServerTest::station = nullptr;
OperatorPageServer* OperatorPageServerTest::server = nullptr;
QStringList OperatorPageServerTest::logs;

struct RouteRow
{
    const char* name;
    QByteArray method;
    QByteArray path;
    bool session;      //!< sends a valid session cookie
    int status;
    QByteArray contains; //!< in the body
};

class OperatorPageRoutes : public OperatorPageServerTest, public ::testing::WithParamInterface<RouteRow>
{
};

// Each row with a session logs in anew. The caching and content policy headers are checked for
// every row, so the 401, 404 and 405 answers must carry them as well.
TEST_P(OperatorPageRoutes, AnswerByLogin)
{
    const RouteRow& row = GetParam();
    const Reply r = request(row.method, row.path, row.session ? login() : QByteArray());
    EXPECT_EQ(r.status, row.status) << r.head.toStdString();
    EXPECT_TRUE(r.body.contains(row.contains)) << r.body.left(300).toStdString();
    EXPECT_EQ(r.header("Cache-Control").toStdString(), "no-store");
    EXPECT_TRUE(r.header("Content-Security-Policy").contains("default-src 'self'"));
}

// Without a session "/" answers 200 with the login form, while the script and the picture answer
// 401. The style sheet is open because the login form is shown before there is a session. Both
// paths with 404 are sent with a valid session, so the refusal is not for want of a login.
INSTANTIATE_TEST_SUITE_P(
    Rows, OperatorPageRoutes,
    ::testing::Values(RouteRow{"PageWithoutLoginIsTheLogin", "GET", "/", false, 200, "action=\"/login\""},
                      RouteRow{"LoginHidesTheOperatorPage", "GET", "/", false, 200, "<title>vxmark station: log in"},
                      RouteRow{"PageWithLogin", "GET", "/", true, 200, "id=\"start\""},
                      RouteRow{"StyleForTheLogin", "GET", "/style.css", false, 200, "button"},
                      RouteRow{"ScriptWithoutLogin", "GET", "/app.js", false, 401, "not logged in"},
                      RouteRow{"ScriptWithLogin", "GET", "/app.js", true, 200, "new WebSocket"},
                      RouteRow{"FieldWithoutLogin", "GET", "/field.png", false, 401, "not logged in"},
                      RouteRow{"FieldWithLogin", "GET", "/field.png", true, 200, "PNG"},
                      RouteRow{"UnknownPath", "GET", "/etc/passwd", true, 404, "no such page"},
                      RouteRow{"DotDotPath", "GET", "/../../app.js", true, 404, "no such page"},
                      RouteRow{"OtherMethod", "PUT", "/", true, 405, "not here"}),
    [](const ::testing::TestParamInfo<RouteRow>& row) { return std::string(row.param.name); });

TEST_F(OperatorPageServerTest, LoginGivesAStrictHttpOnlySessionThatIsNotTheToken)
{
    const Reply r = request("POST", "/login", {}, origin(), "token=" + kToken);
    EXPECT_EQ(r.status, 303);
    EXPECT_EQ(r.header("Location").toStdString(), "/");
    const QByteArray cookie = r.header("Set-Cookie");
    EXPECT_TRUE(cookie.contains("HttpOnly")) << cookie.toStdString();
    EXPECT_TRUE(cookie.contains("SameSite=Strict")) << cookie.toStdString();
    EXPECT_FALSE(cookie.contains(kToken));
    EXPECT_FALSE(r.body.contains(kToken));
}

// The page's own origin is written as "self" because rows are built before the server listens,
// when its port is not yet known.
struct LoginRow
{
    const char* name;
    QByteArray origin;  //!< "self" for the page's own
    QByteArray body;
    int status;
};

class OperatorPageLoginRefused : public OperatorPageServerTest, public ::testing::WithParamInterface<LoginRow>
{
};

TEST_P(OperatorPageLoginRefused, GivesNoSession)
{
    const LoginRow& row = GetParam();
    const Reply r = request("POST", "/login", {}, row.origin == "self" ? origin() : row.origin, row.body);
    EXPECT_EQ(r.status, row.status);
    EXPECT_TRUE(r.header("Set-Cookie").isEmpty());
    // A 401 shows the login page again with a notice; the 403 rows are turned away for their
    // origin although their token is right.
    if (row.status == 401) {
        EXPECT_TRUE(r.body.contains("<p id=\"refused\">The token was refused.")) << r.body.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OperatorPageLoginRefused,
    ::testing::Values(LoginRow{"WrongToken", "self", "token=wrong", 401},
                      LoginRow{"TokenCutShort", "self", "token=" + kToken.left(10), 401},
                      LoginRow{"NoToken", "self", "user=x", 401},
                      LoginRow{"RightTokenFromAnotherSite", "http://evil.example", "token=" + kToken, 403},
                      LoginRow{"RightTokenWithoutOrigin", "", "token=" + kToken, 403}),
    [](const ::testing::TestParamInfo<LoginRow>& row) { return std::string(row.param.name); });

TEST_F(OperatorPageServerTest, LogsNameLoginsButNeverTheToken)
{
    logs.clear();
    // The refused attempt contains the whole real token, so a log line that quoted what was sent
    // would be caught below.
    request("POST", "/login", {}, origin(), "token=wrong-" + kToken);
    login();
    // One line for each login, the refused one first.
    ASSERT_EQ(logs.size(), 2);
    EXPECT_TRUE(logs.at(0).contains(QLatin1String("refused")));
    for (const QString& line : qAsConst(logs))
        EXPECT_FALSE(line.contains(QString::fromLatin1(kToken))) << line.toStdString();
}

TEST_F(OperatorPageServerTest, LogoutEndsTheSession)
{
    const QByteArray session = login();
    EXPECT_EQ(request("GET", "/app.js", session).status, 200);
    // A logout from a foreign origin must fail and leave the session usable, which the next
    // request proves.
    EXPECT_EQ(request("POST", "/logout", session, "http://evil.example").status, 403);
    EXPECT_EQ(request("GET", "/app.js", session).status, 200);
    const Reply out = request("POST", "/logout", session, origin());
    EXPECT_EQ(out.status, 303);
    EXPECT_TRUE(out.header("Set-Cookie").contains("Max-Age=0"));
    // The old id is sent again on purpose: clearing the browser's cookie is not enough, the server
    // itself must have forgotten the session.
    EXPECT_EQ(request("GET", "/app.js", session).status, 401);
}

//! A page's socket: its messages kept as JSON objects.
struct PageSocket
{
    QWebSocket socket;
    QList<QJsonObject> messages;
    // Set by any disconnect, including the end of a connection that had opened, as the logout test
    // uses it.
    bool refused = false;

    PageSocket(const QByteArray& session, const QByteArray& pageOrigin, quint16 port)
        : socket(QString::fromLatin1(pageOrigin))
    {
        // Both handlers are connected before open(), so no message or disconnect is missed. They
        // hold this pointer, so the object has to stay where it was built.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { refused = true; });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        if (!session.isEmpty())
            request.setRawHeader("Cookie", PageSessions::kCookieName + '=' + session);
        socket.open(request);
    }
    // Looks through all messages so far, also after the socket has closed. Without a key the type
    // alone decides. The value is matched as a substring, and only string fields can match, since
    // toString() gives an empty string for a number.
    bool has(const QString& type, const QString& key = {}, const QString& value = {}) const
    {
        for (const QJsonObject& m : messages) {
            if (m.value(QStringLiteral("type")).toString() == type
                && (key.isEmpty() || m.value(key).toString().contains(value)))
                return true;
        }
        return false;
    }
};

struct SocketRow
{
    const char* name;
    bool session;
    QByteArray origin; //!< "self" for the page's own
};

class OperatorPageSocketRefused : public OperatorPageServerTest, public ::testing::WithParamInterface<SocketRow>
{
};

TEST_P(OperatorPageSocketRefused, NeverOpens)
{
    const SocketRow& row = GetParam();
    // Taken before the page connects; the same size afterwards shows that a refused handshake left
    // no additional station client open.
    const int clientsBefore = station->open.size();
    PageSocket page(row.session ? login() : QByteArray(), row.origin == "self" ? origin() : row.origin, server->port());
    ASSERT_TRUE(waitUntil([&] { return page.refused; }));
    EXPECT_TRUE(page.messages.isEmpty());
    EXPECT_EQ(station->open.size(), clientsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OperatorPageSocketRefused,
    ::testing::Values(SocketRow{"WithoutSession", false, "self"}, SocketRow{"FromAnotherSite", true, "http://evil.example"},
                      SocketRow{"WithoutOrigin", true, ""}),
    [](const ::testing::TestParamInfo<SocketRow>& row) { return std::string(row.param.name); });

TEST_F(OperatorPageServerTest, SocketCarriesCommandsToTheStationAndItsReplies)
{
    PageSocket page(login(), origin(), server->port());
    ASSERT_TRUE(waitUntil([&] { return page.has(QStringLiteral("hello")) && page.has(QStringLiteral("status")); }));
    page.socket.sendTextMessage(QStringLiteral("{\"id\": 1, \"command\": \"START 3\"}"));
    // The escaped newline reaches the server as \n inside the JSON string, so the decoded command
    // has two lines. It must be refused whole, or the second line would act as a START of its own.
    page.socket.sendTextMessage(QStringLiteral("{\"id\": 2, \"command\": \"SET serial AB\\nSTART\"}"));
    page.socket.sendTextMessage(QStringLiteral("{\"id\": 3, \"command\": \"AUTH guess\"}"));
    page.socket.sendTextMessage(QStringLiteral("{\"id\": 4, \"command\": \"TEST\"}"));
    page.socket.sendTextMessage(QStringLiteral("not json"));
    ASSERT_TRUE(waitUntil([&] { return page.has(QStringLiteral("reply"), QStringLiteral("command"), QStringLiteral("TEST")); }));
    // Only page commands reach the station, one line each.
    EXPECT_EQ(station->lines, (QStringList{QStringLiteral("START 3"), QStringLiteral("TEST")}));
    // Each reply under the id of its command, though START's came last from the station.
    QMap<int, QString> replies;
    // A reply without an id reads as 0, which is where the answer to "not json" is expected.
    // Looking up a missing id yields an empty string, so a lost reply fails its check.
    for (const QJsonObject& m : qAsConst(page.messages)) {
        if (m.value(QStringLiteral("type")).toString() == QLatin1String("reply"))
            replies.insert(m.value(QStringLiteral("id")).toInt(), m.value(QStringLiteral("line")).toString());
    }
    EXPECT_EQ(replies.value(1).toStdString(), "OK started 3");
    EXPECT_TRUE(replies.value(2).startsWith(QLatin1String("ERR 400 the page sends one command line")));
    EXPECT_EQ(replies.value(3).toStdString(), "ERR 400 not a command of the operator page: AUTH");
    EXPECT_EQ(replies.value(4).toStdString(), "ERR 513 the document leaves the field");
    EXPECT_TRUE(replies.value(0).startsWith(QLatin1String("ERR 400")));
}

TEST_F(OperatorPageServerTest, EveryPageSeesTheEventsAndTheMarks)
{
    PageSocket first(login(), origin(), server->port());
    PageSocket second(login(), origin(), server->port());
    // Both pages must have their hello before the mark is made, or the event could pass before a
    // page is there to receive it.
    ASSERT_TRUE(waitUntil([&] { return first.has(QStringLiteral("hello")) && second.has(QStringLiteral("hello")); }));
    station->mark(QStringLiteral("SN-0001"));
    // Taken from the double's counter instead of a fixed 1, because earlier tests in the suite may
    // have made marks.
    const QString done = QStringLiteral("done=%1").arg(station->done);
    for (PageSocket* page : {&first, &second}) {
        ASSERT_TRUE(waitUntil([&] { return page->has(QStringLiteral("status"), QStringLiteral("line"), done); }));
        EXPECT_TRUE(page->has(QStringLiteral("event"), QStringLiteral("line"), QStringLiteral("MARKED %1 SN-0001").arg(station->done)));
    }
    // A page opened later gets the station's last marks with its hello.
    PageSocket late(login(), origin(), server->port());
    ASSERT_TRUE(waitUntil([&] { return late.has(QStringLiteral("hello")); }));
    // The hello has to be the first message of a new page. Its marks are oldest first, so the one
    // just made is the last.
    const QJsonObject hello = late.messages.first();
    EXPECT_EQ(hello.value(QStringLiteral("station")).toString().toStdString(), "cell-7");
    const QJsonArray marks = hello.value(QStringLiteral("marks")).toArray();
    ASSERT_FALSE(marks.isEmpty());
    EXPECT_EQ(marks.last().toObject().value(QStringLiteral("contents")).toString().toStdString(), "SN-0001");
}

TEST_F(OperatorPageServerTest, LogoutClosesThePagesOfTheSession)
{
    const QByteArray session = login();
    PageSocket page(session, origin(), server->port());
    ASSERT_TRUE(waitUntil([&] { return page.has(QStringLiteral("hello")); }));
    // The logout comes over a separate HTTP connection with the same session id, so the server has
    // to find the open socket by its session. The page is told with a "logout" message as well as
    // being disconnected.
    EXPECT_EQ(request("POST", "/logout", session, origin()).status, 303);
    ASSERT_TRUE(waitUntil([&] { return page.refused; }));
    EXPECT_TRUE(page.has(QStringLiteral("logout")));
}

} // namespace
