// The limits of the line protocol port and its clients under load: a ninth
// client, a long line, an idle client, and eight clients polling while a
// thousand marks are made with clients breaking the rules in between.
#include "StationClient.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

using StationTest::LineClient;
using StationTest::StationProcess;
using StationTest::statusField;

TEST(StationLimits, ANinthClientIsRefusedAndTheEightGoOn)
{
    StationProcess station;
    ASSERT_TRUE(station.isUp()) << station.err().toStdString();
    std::vector<std::unique_ptr<LineClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back(new LineClient(station.port()));
        ASSERT_TRUE(clients.back()->login(station.token())) << "client " << i + 1;
    }
    LineClient ninth(station.port());
    EXPECT_TRUE(ninth.reply().startsWith(QLatin1String("ERR 429 ")));
    EXPECT_TRUE(ninth.waitForClose());
    for (auto& client : clients)
        EXPECT_TRUE(client->command(QStringLiteral("STATUS")).startsWith(QLatin1String("OK STATUS ")));
    // A place freed is a place taken, once the station saw it freed.
    ASSERT_EQ(clients.back()->command(QStringLiteral("QUIT")), QStringLiteral("OK bye"));
    ASSERT_TRUE(clients.back()->waitForClose());
    clients.pop_back();
    EXPECT_TRUE(StationTest::waitUntil([&] { return station.log().contains(QLatin1String("disconnected")); }));
    LineClient next(station.port());
    EXPECT_TRUE(next.login(station.token()));
}

struct LongLineCase
{
    const char* name;
    QByteArray bytes;
};

class StationLongLine : public ::testing::TestWithParam<LongLineCase>
{
};

TEST_P(StationLongLine, ClosesOnlyItsClient)
{
    StationProcess station;
    ASSERT_TRUE(station.isUp()) << station.err().toStdString();
    LineClient other(station.port());
    ASSERT_TRUE(other.login(station.token()));
    LineClient client(station.port());
    ASSERT_TRUE(client.login(station.token()));
    client.sendRaw(GetParam().bytes);
    EXPECT_TRUE(client.reply().startsWith(QLatin1String("ERR 413 ")));
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(other.command(QStringLiteral("STATUS")).startsWith(QLatin1String("OK STATUS ")));
}

const LongLineCase kLongLines[] = {
    {"OneMebibyteWithoutLineEnd", QByteArray(1 << 20, 'A')},
    {"OneMebibyteLine", QByteArray(1 << 20, 'B') + '\n'},
    {"JustOverTheLimit", "SET serial " + QByteArray(4096, 'C') + '\n'},
};

INSTANTIATE_TEST_SUITE_P(Lines, StationLongLine, ::testing::ValuesIn(kLongLines),
                         [](const ::testing::TestParamInfo<LongLineCase>& row) { return std::string(row.param.name); });

TEST(StationLimits, AnIdleClientIsClosedAndABusyOneIsNot)
{
    StationProcess station(QStringLiteral("[Station]\nidleTimeoutSec=1\n"));
    ASSERT_TRUE(station.isUp()) << station.err().toStdString();
    LineClient idle(station.port());
    ASSERT_TRUE(idle.login(station.token()));
    LineClient busy(station.port());
    ASSERT_TRUE(busy.login(station.token()));
    // The busy client keeps talking until the idle one is closed.
    QString closing;
    while (closing.isEmpty() && idle.socket().state() == QAbstractSocket::ConnectedState) {
        ASSERT_TRUE(busy.command(QStringLiteral("STATUS")).startsWith(QLatin1String("OK STATUS ")));
        idle.socket().waitForReadyRead(50);
        const QStringList lines = idle.pending();
        if (!lines.isEmpty())
            closing = lines.first();
    }
    EXPECT_TRUE(closing.startsWith(QLatin1String("ERR 408 "))) << closing.toStdString();
    EXPECT_TRUE(idle.waitForClose());
    EXPECT_TRUE(busy.command(QStringLiteral("STATUS")).startsWith(QLatin1String("OK STATUS ")));
}

// Eight clients subscribe and poll STATUS as fast as each gets its reply
// while 1000 marks are made; clients that break off mid-command, send a
// mebibyte, bytes that are not UTF-8, or half a line and stall come and go.
// Every subscriber gets every EVT MARKED in order, every reply is a STATUS
// reply, and the run makes all its marks.
TEST(StationLoad, EightPollersGetEveryMarkInOrderWhileFaultyClientsComeAndGo)
{
    const int marks = 1000;
    // Room for the pollers, the starter and the faulty clients.
    StationProcess station(QStringLiteral("[Station]\nmaxClients=12\n"));
    ASSERT_TRUE(station.isUp()) << station.err().toStdString();
    LineClient starter(station.port());
    ASSERT_TRUE(starter.login(station.token()));
    ASSERT_TRUE(starter.command(QStringLiteral("LOAD plate.vxdoc")).startsWith(QLatin1String("OK loaded ")));

    struct Poller
    {
        std::unique_ptr<LineClient> client;
        QByteArray buffer;
        int lastMark = 0;
        int replies = 0;
        bool ended = false;
        QStringList wrong;
    };
    std::vector<Poller> pollers(8);
    for (Poller& p : pollers) {
        p.client.reset(new LineClient(station.port()));
        ASSERT_TRUE(p.client->login(station.token()));
        ASSERT_EQ(p.client->command(QStringLiteral("SUBSCRIBE")), QStringLiteral("OK subscribed"));
    }
    QEventLoop loop;
    int finished = 0;
    for (Poller& p : pollers) {
        QTcpSocket* socket = &p.client->socket();
        QObject::connect(socket, &QTcpSocket::readyRead, &loop, [&p, socket, &finished, &loop, marks] {
            p.buffer += socket->readAll();
            int end;
            bool answered = false;
            while ((end = p.buffer.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(p.buffer.left(end));
                p.buffer.remove(0, end + 1);
                if (line.startsWith(QLatin1String("OK STATUS "))) {
                    ++p.replies;
                    answered = true;
                } else if (line.startsWith(QLatin1String("EVT MARKED "))) {
                    const int n = line.section(QLatin1Char(' '), 2, 2).toInt();
                    if (n != p.lastMark + 1)
                        p.wrong << line;
                    p.lastMark = n;
                } else if (line == QLatin1String("EVT STATE ready") && p.lastMark > 0) {
                    if (!p.ended && ++finished == 8)
                        loop.quit();
                    p.ended = true;
                } else if (!line.startsWith(QLatin1String("EVT STATE "))) {
                    p.wrong << line;
                }
            }
            if (answered && !p.ended)
                socket->write("STATUS\n");
        });
        socket->write("STATUS\n");
    }
    // The faults, one after another while the marks are made.
    int fault = 0;
    std::unique_ptr<QTcpSocket> faulty;
    QTimer faults;
    QObject::connect(&faults, &QTimer::timeout, &loop, [&] {
        faulty.reset(new QTcpSocket);
        faulty->connectToHost(QStringLiteral("127.0.0.1"), station.port());
        if (!faulty->waitForConnected(StationTest::kWaitMs))
            return;
        const QByteArray login = "AUTH " + station.token().toUtf8() + '\n';
        switch (fault++ % 4) {
        case 0: faulty->write(login + "STAT"); break;                     // breaks off mid-command
        case 1: faulty->write(login + QByteArray(1 << 20, 'x')); break;   // a mebibyte
        case 2: faulty->write(login + "SET serial \xff\xfe\x80\n"); break; // not UTF-8
        default: faulty->write(login + "STATUS\nSTA"); break;             // half a line, then silence
        }
        faulty->flush();
        faulty->waitForBytesWritten(StationTest::kWaitMs);
    });
    faults.start(20);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    giveUp.start(StationTest::kWaitMs * 6);
    ASSERT_EQ(starter.command(QStringLiteral("START %1").arg(marks)), QStringLiteral("OK started %1").arg(marks));
    loop.exec();
    faults.stop();

    EXPECT_EQ(finished, 8) << "subscribers that saw the run end";
    EXPECT_GT(fault, 0);
    for (std::size_t i = 0; i < pollers.size(); ++i) {
        EXPECT_EQ(pollers[i].lastMark, marks) << "poller " << i + 1;
        EXPECT_TRUE(pollers[i].wrong.isEmpty()) << "poller " << i + 1 << ": " << pollers[i].wrong.join(QLatin1Char('\n')).left(500).toStdString();
        EXPECT_GT(pollers[i].replies, 0) << "poller " << i + 1;
    }
    const QString status = starter.command(QStringLiteral("STATUS"));
    EXPECT_EQ(statusField(status, QStringLiteral("done")), QString::number(marks)) << status.toStdString();
    EXPECT_EQ(statusField(status, QStringLiteral("error")), QStringLiteral("0"));
}

} // namespace
