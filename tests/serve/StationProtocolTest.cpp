// The line protocol of vxmark serve through a real socket: every refusal
// with its code while the session goes on, a run from LOAD to the last
// event, STOP, TRIGGER, the history's duplicate refusal, a SIGTERM in the
// middle of a run, and the secret kept out of the log.
#include "StationClient.h"

#include <QFileInfo>
#include <QJsonArray>

#include <sys/stat.h>

namespace {

using StationTest::LineClient;
using StationTest::StationProcess;
using StationTest::statusField;

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

int finishedCount(const QString& path)
{
    return readJson(path).value(QStringLiteral("document")).toObject().value(QStringLiteral("printCount")).toObject().value(
        QStringLiteral("finishedCount")).toInt(-1);
}

//! The number n of "EVT MARKED n ...", -1 for any other line.
int markNumber(const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '));
    return words.size() >= 3 && words.at(0) == QLatin1String("EVT") && words.at(1) == QLatin1String("MARKED")
               ? words.at(2).toInt()
               : -1;
}

struct RefusalCase
{
    const char* name;
    bool login;             //!< AUTH with the token first
    const char* before;     //!< commands (";" between) that must answer OK first
    QByteArray line;        //!< sent as it is
    const char* expected;   //!< the start of the reply
};

class StationRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(StationRefusal, AnswersItsCodeAndTheSessionGoesOn)
{
    const RefusalCase& c = GetParam();
    StationProcess station;
    ASSERT_TRUE(station.isUp()) << station.err().toStdString();
    LineClient client(station.port());
    ASSERT_TRUE(client.connected());
    if (c.login) {
        ASSERT_TRUE(client.login(station.token()));
    } else {
        ASSERT_TRUE(client.reply().startsWith(QLatin1String("HELLO vxmark ")));
    }
    for (const QString& command : QString::fromLatin1(c.before).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString answer = client.command(command);
        ASSERT_TRUE(answer.startsWith(QLatin1String("OK"))) << command.toStdString() << ": " << answer.toStdString();
    }
    client.sendRaw(c.line);
    const QString reply = client.reply();
    EXPECT_TRUE(reply.startsWith(QLatin1String(c.expected))) << reply.toStdString();
    // The station goes on with this client and with others.
    if (!c.login) {
        ASSERT_EQ(client.command(QStringLiteral("AUTH ") + station.token()), QStringLiteral("OK authenticated"));
    }
    EXPECT_TRUE(client.command(QStringLiteral("STATUS")).startsWith(QLatin1String("OK STATUS "))) << c.name;
    LineClient other(station.port());
    ASSERT_TRUE(other.login(station.token()));
    EXPECT_TRUE(other.command(QStringLiteral("STATUS")).startsWith(QLatin1String("OK STATUS ")));
}

const RefusalCase kRefusals[] = {
    {"UnknownCommand", true, "", "FROB 1\n", "ERR 400 "},
    {"CommandBeforeAuth", false, "", "STATUS\n", "ERR 401 "},
    {"WrongToken", false, "", "AUTH 0123456789abcdef\n", "ERR 403 "},
    {"LoadClimbingOut", true, "", "LOAD ../settings.ini\n", "ERR 423 "},
    {"LoadAbsolutePathOutside", true, "", "LOAD /etc/passwd\n", "ERR 423 "},
    {"LoadSymlinkLeadingOut", true, "", "LOAD out.vxdoc\n", "ERR 423 "},
    {"LoadMissingDocument", true, "", "LOAD none.vxdoc\n", "ERR 404 "},
    {"SetBeforeLoad", true, "", "SET serial X\n", "ERR 412 "},
    {"SetUnknownEntity", true, "LOAD plate.vxdoc", "SET nosuch X\n", "ERR 404 "},
    {"OffsetLeavingTheField", true, "LOAD plate.vxdoc", "OFFSET 400 0 0\n", "ERR 422 "},
    // The plate is 44 x 16 mm in a field of 100 mm: 30 mm up fits, turned upright it does not.
    {"OffsetTurnedOutOfTheField", true, "LOAD plate.vxdoc;OFFSET 0 30 0", "OFFSET 0 30 90\n", "ERR 422 "},
    {"OffsetMissingAnAngle", true, "LOAD plate.vxdoc", "OFFSET 1 2\n", "ERR 400 "},
    {"OffsetNotANumber", true, "LOAD plate.vxdoc", "OFFSET 1 2 nan\n", "ERR 400 "},
    {"StartWithoutDocument", true, "", "START\n", "ERR 412 "},
    {"StartCountNotANumber", true, "LOAD plate.vxdoc", "START many\n", "ERR 400 "},
    {"StopWithoutRun", true, "LOAD plate.vxdoc", "STOP\n", "ERR 410 "},
    {"TriggerWithoutRun", true, "LOAD plate.vxdoc", "TRIGGER\n", "ERR 410 "},
    {"BytesThatAreNotUtf8", true, "", QByteArray("STATUS \xff\xfe\xc3\n"), "ERR 415 "},
    {"CarriageReturnLineEnd", true, "", "HELLO\r\n", "OK vxmark "},
};

INSTANTIATE_TEST_SUITE_P(Lines, StationRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

class StationRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(station.isUp()) << station.err().toStdString();
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.login(station.token()));
    }

    StationProcess station;
    LineClient client{station.port()};
};

// A text set for the next part is marked, every event reaches the
// subscriber, the history finds the part, and the same content is not
// marked again: the start is refused as vxmark mark refuses it.
TEST_F(StationRun, MarksTheTextSetAndTheHistoryRefusesItAgain)
{
    ASSERT_EQ(client.command(QStringLiteral("SUBSCRIBE")), QStringLiteral("OK subscribed"));
    ASSERT_TRUE(client.command(QStringLiteral("LOAD plate.vxdoc")).startsWith(QLatin1String("OK loaded ")));
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("EVT STATE ready")));
    ASSERT_EQ(client.command(QStringLiteral("SET serial LOT 42")), QStringLiteral("OK set \"serial\""));
    EXPECT_TRUE(statusField(client.command(QStringLiteral("STATUS")), QStringLiteral("next")).startsWith(QLatin1String("LOT 42")));
    ASSERT_EQ(client.command(QStringLiteral("START 1")), QStringLiteral("OK started 1"));
    EXPECT_EQ(client.event(), QStringLiteral("EVT STATE marking"));
    const QString marked = client.event();
    EXPECT_TRUE(marked.startsWith(QLatin1String("EVT MARKED 1 LOT 42 | "))) << marked.toStdString();
    EXPECT_EQ(client.event(), QStringLiteral("EVT STATE ready"));
    const QString status = client.command(QStringLiteral("STATUS"));
    EXPECT_EQ(statusField(status, QStringLiteral("done")), QStringLiteral("1")) << status.toStdString();
    EXPECT_EQ(statusField(status, QStringLiteral("state")), QStringLiteral("ready"));
    EXPECT_TRUE(client.command(QStringLiteral("FIND LOT 42")).startsWith(QLatin1String("OK FOUND 1 ")));
    EXPECT_EQ(client.command(QStringLiteral("FIND LOT 43")), QStringLiteral("OK FOUND 0"));

    const QString again = client.command(QStringLiteral("START 1"));
    EXPECT_TRUE(again.startsWith(QLatin1String("ERR 5"))) << again.toStdString();
    EXPECT_TRUE(client.waitForEvent(QStringLiteral("EVT ERROR") + again.mid(3))) << "subscribers hear of it";
    EXPECT_TRUE(client.waitForEvent(QStringLiteral("EVT STATE error")));
    EXPECT_EQ(statusField(client.command(QStringLiteral("STATUS")), QStringLiteral("error")), again.section(QLatin1Char(' '), 1, 1));
    EXPECT_TRUE(client.command(QStringLiteral("FIND LOT 42")).startsWith(QLatin1String("OK FOUND 1 ")));
    EXPECT_EQ(finishedCount(QDir(station.jobs()).filePath(QStringLiteral("plate.vxdoc"))), 1);
}

// STOP ends a run without a count as the stop key does: the marks made are
// saved in the document; a START while it runs is refused, not queued.
TEST_F(StationRun, StopEndsAnOpenRunAndAStartWhileBusyIsRefused)
{
    ASSERT_EQ(client.command(QStringLiteral("SUBSCRIBE")), QStringLiteral("OK subscribed"));
    ASSERT_TRUE(client.command(QStringLiteral("LOAD plate.vxdoc")).startsWith(QLatin1String("OK loaded ")));
    ASSERT_EQ(client.command(QStringLiteral("START 0")), QStringLiteral("OK started 0"));
    int last = 0;
    while (last < 5) {
        const QString e = client.event();
        ASSERT_FALSE(e.isEmpty());
        if (markNumber(e) > 0) {
            EXPECT_EQ(markNumber(e), last + 1) << e.toStdString();
            last = markNumber(e);
        }
    }
    EXPECT_TRUE(client.command(QStringLiteral("START 1")).startsWith(QLatin1String("ERR 409 ")));
    EXPECT_TRUE(client.command(QStringLiteral("LOAD plate.vxdoc")).startsWith(QLatin1String("ERR 409 ")));
    ASSERT_EQ(client.command(QStringLiteral("STOP")), QStringLiteral("OK stopping"));
    for (QString e = client.event(); e != QLatin1String("EVT STATE ready"); e = client.event()) {
        ASSERT_FALSE(e.isEmpty());
        if (markNumber(e) > 0) {
            EXPECT_EQ(markNumber(e), last + 1) << e.toStdString();
            last = markNumber(e);
        }
    }
    const QString status = client.command(QStringLiteral("STATUS"));
    EXPECT_EQ(statusField(status, QStringLiteral("done")).toInt(), last) << status.toStdString();
    EXPECT_EQ(statusField(status, QStringLiteral("error")), QStringLiteral("0"));
    EXPECT_EQ(finishedCount(QDir(station.jobs()).filePath(QStringLiteral("plate.vxdoc"))), last);
    // No second run follows.
    EXPECT_TRUE(client.pending().filter(QStringLiteral("EVT STATE marking")).isEmpty());
}

// A document that starts on a trigger marks one part per TRIGGER.
TEST_F(StationRun, EachTriggerMarksOnePart)
{
    ASSERT_EQ(client.command(QStringLiteral("SUBSCRIBE")), QStringLiteral("OK subscribed"));
    ASSERT_TRUE(client.command(QStringLiteral("LOAD 3-trigger.vxdoc")).startsWith(QLatin1String("OK loaded ")));
    ASSERT_EQ(client.command(QStringLiteral("START 2")), QStringLiteral("OK started 2"));
    for (int part = 1; part <= 2; ++part) {
        ASSERT_EQ(client.command(QStringLiteral("TRIGGER")), QStringLiteral("OK triggered"));
        QString e = client.event();
        while (e.startsWith(QLatin1String("EVT STATE")))
            e = client.event();
        EXPECT_EQ(markNumber(e), part) << e.toStdString();
    }
    EXPECT_TRUE(client.waitForEvent(QStringLiteral("EVT STATE ready")));
}

// SIGTERM in the middle of a run stops it as STOP does: the process ends
// cleanly, the document keeps the marks made and the history holds them.
TEST_F(StationRun, SigtermStopsTheRunAndKeepsTheHistory)
{
    ASSERT_EQ(client.command(QStringLiteral("SUBSCRIBE")), QStringLiteral("OK subscribed"));
    ASSERT_TRUE(client.command(QStringLiteral("LOAD plate.vxdoc")).startsWith(QLatin1String("OK loaded ")));
    ASSERT_EQ(client.command(QStringLiteral("START 0")), QStringLiteral("OK started 0"));
    QString third;
    while (third.isEmpty()) {
        const QString e = client.event();
        ASSERT_FALSE(e.isEmpty());
        if (markNumber(e) == 3)
            third = e.section(QLatin1Char(' '), 3).section(QStringLiteral(" | "), 0, 0);
    }
    station.process().terminate();
    ASSERT_TRUE(station.process().waitForFinished(StationTest::kWaitMs));
    EXPECT_EQ(station.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.process().exitCode(), 0) << station.err().toStdString();
    EXPECT_TRUE(station.out().contains(QLatin1String("\nstopped\n"))) << station.out().toStdString();
    const QString document = QDir(station.jobs()).filePath(QStringLiteral("plate.vxdoc"));
    EXPECT_GE(finishedCount(document), 3);
    const VxmarkTest::ProgramRun found =
        VxmarkTest::runProgram(station.home(), {QStringLiteral("history"), QStringLiteral("find"), QStringLiteral("--doc"),
                                                document, third});
    EXPECT_EQ(found.exitCode, 0) << third.toStdString() << found.err.toStdString();
}

// The token is made private at the first start and never written to the
// log, which has a line for each connection and each command.
TEST_F(StationRun, TheTokenIsPrivateAndTheLogNamesEachCommand)
{
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(station.home()).filePath(QStringLiteral("station.token"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_TRUE(client.command(QStringLiteral("STATUS")).startsWith(QLatin1String("OK STATUS ")));
    ASSERT_EQ(client.command(QStringLiteral("QUIT")), QStringLiteral("OK bye"));
    ASSERT_TRUE(client.waitForClose());
    EXPECT_TRUE(StationTest::waitUntil([&] { return station.log().contains(QLatin1String(" disconnected")); }));
    const QString log = station.log();
    EXPECT_FALSE(log.contains(station.token()));
    EXPECT_TRUE(log.contains(QLatin1String(": AUTH ***")));
    EXPECT_TRUE(log.contains(QLatin1String(": STATUS")));
    EXPECT_TRUE(log.contains(QLatin1String(" connected (1 clients)")));
    EXPECT_FALSE(station.out().contains(station.token()));
}

} // namespace

namespace {

// Beyond loopback the port says so in the log, and the token is still
// asked for before anything else.
TEST(StationAccess, ListeningBeyondLoopbackIsLoggedAndNeedsTheToken)
{
    StationProcess station(QString(), {QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0")});
    ASSERT_TRUE(station.isUp()) << station.err().toStdString();
    EXPECT_TRUE(station.out().contains(QLatin1String("(line protocol, beyond loopback)"))) << station.out().toStdString();
    EXPECT_TRUE(station.log().contains(QLatin1String("beyond loopback; every command needs the station token")));
    LineClient client(station.port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.reply().startsWith(QLatin1String("HELLO vxmark ")));
    EXPECT_TRUE(client.command(QStringLiteral("LOAD plate.vxdoc")).startsWith(QLatin1String("ERR 401 ")));
    EXPECT_EQ(client.command(QStringLiteral("AUTH ") + station.token()), QStringLiteral("OK authenticated"));
    EXPECT_TRUE(client.command(QStringLiteral("LOAD plate.vxdoc")).startsWith(QLatin1String("OK loaded ")));
}

} // namespace
