// The station's states as a line controller follows them: a run of a
// document that starts on a trigger waits for each part, and a run that
// ended with an error leaves the station in "error" until someone clears it.
#include "StationClient.h"

namespace {

using StationTest::LineClient;
using StationTest::StationProcess;
using StationTest::statusField;

class StationStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(station.isUp()) << station.err().toStdString();
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.login(station.token()));
        ASSERT_EQ(client.command(QStringLiteral("SUBSCRIBE")), QStringLiteral("OK subscribed"));
    }

    QString state() { return statusField(client.command(QStringLiteral("STATUS")), QStringLiteral("state")); }

    StationProcess station;
    LineClient client{station.port()};
};

// Each part of a triggered run: waiting, the trigger marks it, waiting again;
// the last part ends the run.
TEST_F(StationStates, ATriggeredRunWaitsForEachPart)
{
    ASSERT_TRUE(client.command(QStringLiteral("LOAD 3-trigger.vxdoc")).startsWith(QLatin1String("OK loaded ")));
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("EVT STATE ready")));
    ASSERT_EQ(client.command(QStringLiteral("START 2")), QStringLiteral("OK started 2"));
    EXPECT_EQ(client.event(), QStringLiteral("EVT STATE waiting"));
    EXPECT_EQ(state(), QStringLiteral("waiting"));
    for (int part = 1; part <= 2; ++part) {
        ASSERT_EQ(client.command(QStringLiteral("TRIGGER")), QStringLiteral("OK triggered"));
        EXPECT_EQ(client.event(), QStringLiteral("EVT STATE marking")) << "part " << part;
        EXPECT_TRUE(client.event().startsWith(QStringLiteral("EVT MARKED %1 ").arg(part))) << "part " << part;
        EXPECT_EQ(client.event(), part < 2 ? QStringLiteral("EVT STATE waiting") : QStringLiteral("EVT STATE ready"))
            << "part " << part;
    }
    EXPECT_EQ(state(), QStringLiteral("ready"));
}

// A run that does not wait for triggers never says it does.
TEST_F(StationStates, AnImmediateRunIsMarkingNotWaiting)
{
    ASSERT_TRUE(client.command(QStringLiteral("LOAD plate.vxdoc")).startsWith(QLatin1String("OK loaded ")));
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("EVT STATE ready")));
    ASSERT_EQ(client.command(QStringLiteral("START 3")), QStringLiteral("OK started 3"));
    QStringList states;
    for (QString e = client.event(); e != QLatin1String("EVT STATE ready"); e = client.event()) {
        ASSERT_FALSE(e.isEmpty());
        if (e.startsWith(QLatin1String("EVT STATE ")))
            states << e;
    }
    EXPECT_EQ(states, QStringList{QStringLiteral("EVT STATE marking")});
}

struct ClearCase
{
    const char* name;
    const char* command;   //!< sent in the error state
    const char* reply;     //!< the start of its reply
};

class StationErrorState : public StationStates, public ::testing::WithParamInterface<ClearCase>
{
};

// The history refuses a content marked before: the run's error is the
// state (STATUS, EVT STATE) until it is acknowledged or a new document
// replaces it; the last error stays in the status.
TEST_P(StationErrorState, IsShownUntilCleared)
{
    const ClearCase& c = GetParam();
    ASSERT_TRUE(client.command(QStringLiteral("LOAD plate.vxdoc")).startsWith(QLatin1String("OK loaded ")));
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("EVT STATE ready")));
    ASSERT_EQ(client.command(QStringLiteral("SET serial LOT 42")), QStringLiteral("OK set \"serial\""));
    ASSERT_EQ(client.command(QStringLiteral("START 1")), QStringLiteral("OK started 1"));
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("EVT STATE ready")));
    const QString refused = client.command(QStringLiteral("START 1"));
    ASSERT_TRUE(refused.startsWith(QLatin1String("ERR 5"))) << refused.toStdString();
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("EVT STATE error")));
    const QString inError = client.command(QStringLiteral("STATUS"));
    EXPECT_EQ(statusField(inError, QStringLiteral("state")), QStringLiteral("error")) << inError.toStdString();
    EXPECT_EQ(statusField(inError, QStringLiteral("error")), refused.section(QLatin1Char(' '), 1, 1));

    EXPECT_TRUE(client.command(QLatin1String(c.command)).startsWith(QLatin1String(c.reply)));
    EXPECT_TRUE(client.waitForEvent(QStringLiteral("EVT STATE ready")));
    const QString cleared = client.command(QStringLiteral("STATUS"));
    EXPECT_EQ(statusField(cleared, QStringLiteral("state")), QStringLiteral("ready")) << cleared.toStdString();
    // Acknowledging again is harmless and changes nothing.
    EXPECT_EQ(client.command(QStringLiteral("ACK")), QStringLiteral("OK acknowledged"));
    EXPECT_EQ(state(), QStringLiteral("ready"));
}

const ClearCase kClears[] = {
    {"Acknowledged", "ACK", "OK acknowledged"},
    {"AnotherDocumentLoaded", "LOAD 3-trigger.vxdoc", "OK loaded "},
};

INSTANTIATE_TEST_SUITE_P(Clears, StationErrorState, ::testing::ValuesIn(kClears),
                         [](const ::testing::TestParamInfo<ClearCase>& row) { return std::string(row.param.name); });

// A client that polls STATUS writes one log line for it, not one a poll;
// its other commands are each logged, and the polls counted at its end.
TEST(StationLog, APollIsLoggedOnceAndCountedAtTheEnd)
{
    StationProcess station;
    ASSERT_TRUE(station.isUp()) << station.err().toStdString();
    QString peer;
    {
        LineClient client(station.port());
        ASSERT_TRUE(client.login(station.token()));
        peer = QStringLiteral("127.0.0.1:%1").arg(client.socket().localPort());
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(client.command(QStringLiteral("STATUS")).startsWith(QLatin1String("OK STATUS ")));
        ASSERT_TRUE(client.command(QStringLiteral("LOAD plate.vxdoc")).startsWith(QLatin1String("OK loaded ")));
        ASSERT_TRUE(client.command(QStringLiteral("STATUS")).startsWith(QLatin1String("OK STATUS ")));
    }
    const QString ended = QStringLiteral("Station:: %1 disconnected after 6 STATUS").arg(peer);
    ASSERT_TRUE(StationTest::waitUntil([&] { return station.log().contains(ended); })) << station.log().toStdString();
    const QString log = station.log();
    EXPECT_EQ(log.count(QStringLiteral("Station:: %1: STATUS").arg(peer)), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Station:: %1: LOAD plate.vxdoc").arg(peer)), 1) << log.toStdString();
}

} // namespace
