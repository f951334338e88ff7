// The history stores: claims and counters on both backends, claims and draws
// of stations racing on the server, URLs, an unreachable server.
#include "PgCluster.h"
#include "TestHome.h"

#include "core/Settings.h"
#include "print/history/HistoryServer.h"
#include "print/history/HistoryStorePg.h"

#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Print;
using VxTest::PgCluster;

namespace {

//! A history name no other test uses.
QString freshHistory()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".db3");
}

enum class Backend { File, Server };

std::unique_ptr<HistoryStore> openStore(Backend backend, const TestSupport::TestHome& home, QString* error)
{
    if (backend == Backend::File)
        return HistoryStore::openFile(home.filePath(QStringLiteral("counters.db3")), error);
    return HistoryStore::openServer(PgCluster::shared().url(), freshHistory(), error);
}

struct CounterCase
{
    const char* name;
    HistoryCounterRule rule;
    int parts;            //!< values per draw
    QList<qint64> firsts; //!< the first value of each draw, in order
};

HistoryCounterRule counter(qint64 start, qint64 step, qint64 end, bool hasEnd, bool reset)
{
    return HistoryCounterRule{QStringLiteral("line"), start, step, end, hasEnd, reset};
}

const CounterCase kCounterCases[] = {
    {"CountsUpFromStart", counter(1, 1, 0, false, false), 1, {1, 2, 3, 4}},
    {"OneValuePerPartOfATray", counter(1, 1, 0, false, false), 3, {1, 4, 7}},
    {"CountsDownByItsStep", counter(100, -5, 0, false, false), 1, {100, 95, 90}},
    {"StartsAgainAtItsEnd", counter(1, 1, 3, true, true), 1, {1, 2, 3, 1, 2}},
    {"ATrayThatWouldPassTheEndStartsAgain", counter(1, 1, 5, true, true), 2, {1, 3, 1, 3}},
    {"StopsPastItsEndWithoutReset", counter(1, 1, 2, true, false), 1, {1, 2, 3, 4}},
};

class CounterDraws : public ::testing::TestWithParam<std::tuple<Backend, CounterCase>>
{
protected:
    TestSupport::TestHome home;
};

TEST_P(CounterDraws, GiveTheSegmentsValuesInOrder)
{
    const auto& [backend, c] = GetParam();
    QString error;
    auto store = openStore(backend, home, &error);
    ASSERT_TRUE(store) << error.toStdString();
    QList<qint64> firsts;
    for (int i = 0; i < c.firsts.size(); ++i) {
        qint64 first = 0;
        ASSERT_TRUE(store->drawCounter(c.rule, c.parts, &first)) << store->errorText().toStdString();
        firsts.append(first);
    }
    EXPECT_EQ(firsts, c.firsts);
    qint64 next = 0;
    bool exists = false;
    ASSERT_TRUE(store->counterNext(c.rule.name, &next, &exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(next, c.firsts.last() + c.parts * c.rule.step);
    if (backend != Backend::Server)
        return;
    // On the server each draw is listed until a claim covers it; values past
    // the end of a counter that does not start again are refused, not gaps.
    QList<qint64> open;
    for (qint64 f : c.firsts) {
        const qint64 last = f + (c.parts - 1) * c.rule.step;
        if (!(c.rule.hasEnd && !c.rule.resetAtEnd && last > c.rule.end))
            open.append(f);
    }
    QList<HistoryDrawRow> draws;
    ASSERT_TRUE(static_cast<HistoryStorePg*>(store.get())->drawsNotClaimed(&draws));
    QList<qint64> listed;
    for (const HistoryDrawRow& d : qAsConst(draws))
        listed.append(d.first);
    EXPECT_EQ(listed, open);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, CounterDraws, ::testing::Combine(::testing::Values(Backend::File, Backend::Server), ::testing::ValuesIn(kCounterCases)),
    [](const ::testing::TestParamInfo<std::tuple<Backend, CounterCase>>& row) {
        return std::string(std::get<0>(row.param) == Backend::File ? "File_" : "Server_") + std::get<1>(row.param).name;
    });

class Claims : public ::testing::TestWithParam<Backend>
{
protected:
    TestSupport::TestHome home;
};

TEST_P(Claims, AContentIsClaimedOnceAndThenTaken)
{
    QString error;
    auto store = openStore(GetParam(), home, &error);
    ASSERT_TRUE(store) << error.toStdString();
    const HistoryClaim claim{QStringLiteral("Text"), QStringLiteral("serial"), QStringLiteral("SN 0001")};
    EXPECT_EQ(store->contentTaken(claim.content), 0);
    EXPECT_EQ(store->claim(claim), 1);
    EXPECT_EQ(store->contentTaken(claim.content), 1);
    EXPECT_EQ(store->claim(claim), 0);
    EXPECT_TRUE(store->confirm(claim));
    EXPECT_EQ(store->claim(claim), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, Claims, ::testing::Values(Backend::File, Backend::Server),
                         [](const ::testing::TestParamInfo<Backend>& row) {
                             return std::string(row.param == Backend::File ? "File" : "Server");
                         });

class ServerStore : public ::testing::Test
{
protected:
    TestSupport::TestHome home;
};

TEST_F(ServerStore, StationsRacingForOneContentNeverBothGetIt)
{
    const QString history = freshHistory();
    const int stations = 8;
    const int contents = 200;
    std::vector<QList<int>> won(stations);
    std::vector<QString> errors(stations);
    std::vector<std::thread> threads;
    for (int s = 0; s < stations; ++s) {
        threads.emplace_back([&, s] {
            HistoryStorePg store(PgCluster::shared().url(), history);
            if (!store.isConnected()) {
                errors[size_t(s)] = store.errorText();
                return;
            }
            for (int i = 0; i < contents; ++i) {
                const int got = store.claim(HistoryClaim{QString(), QString(), QStringLiteral("SN %1").arg(i)});
                if (got < 0)
                    errors[size_t(s)] = store.errorText();
                else if (got == 1)
                    won[size_t(s)].append(i);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    QList<int> all;
    for (int s = 0; s < stations; ++s) {
        EXPECT_TRUE(errors[size_t(s)].isEmpty()) << errors[size_t(s)].toStdString();
        all += won[size_t(s)];
    }
    std::sort(all.begin(), all.end());
    QList<int> expected;
    for (int i = 0; i < contents; ++i)
        expected.append(i);
    EXPECT_EQ(all, expected) << "every content claimed by exactly one station";
}

TEST_F(ServerStore, StationsDrawingOneCounterGetEveryValueOnce)
{
    const QString history = freshHistory();
    const int stations = 8;
    const int draws = 100;
    std::vector<QList<qint64>> values(stations);
    std::vector<std::thread> threads;
    for (int s = 0; s < stations; ++s) {
        threads.emplace_back([&, s] {
            HistoryStorePg store(PgCluster::shared().url(), history);
            for (int i = 0; i < draws; ++i) {
                qint64 first = 0;
                if (store.drawCounter(counter(1, 1, 0, false, false), 1, &first))
                    values[size_t(s)].append(first);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    QList<qint64> all;
    for (const QList<qint64>& v : values)
        all += v;
    std::sort(all.begin(), all.end());
    QList<qint64> expected;
    for (qint64 i = 1; i <= stations * draws; ++i)
        expected.append(i);
    EXPECT_EQ(all, expected);
}

TEST_F(ServerStore, ClaimedContentsAreListedUntilTheirMarkIsConfirmed)
{
    QString error;
    auto store = HistoryStore::openServer(PgCluster::shared().url(), freshHistory(), &error);
    ASSERT_TRUE(store) << error.toStdString();
    for (const char* content : {"A1", "A2", "A3"})
        ASSERT_EQ(store->claim(HistoryClaim{QString(), QString(), QLatin1String(content)}), 1);
    ASSERT_TRUE(store->confirm(HistoryClaim{QStringLiteral("Text"), QStringLiteral("serial"), QStringLiteral("A2")}));
    QList<HistoryStoreRow> rows;
    ASSERT_TRUE(store->claimedNotMarked(&rows));
    QStringList contents;
    for (const HistoryStoreRow& r : rows) {
        contents.append(r.content);
        EXPECT_EQ(r.station, HistoryServer::stationName());
    }
    EXPECT_EQ(contents, (QStringList{"A1", "A3"}));
}

//! What a station does with one plate before it stops (or goes).
enum class PlateEnd { Kept, Refused, StationGone };

struct DrawCase
{
    const char* name;
    bool claims;        //!< the plate claims its content
    PlateEnd end;
    bool drawListed;    //!< the value is listed as drawn and not claimed
    const char* state;  //!< the content's row afterwards, "" for none
};

const DrawCase kDrawCases[] = {
    {"ClaimedAndKept", true, PlateEnd::Kept, false, "claimed"},
    {"KeptWithoutAClaim", false, PlateEnd::Kept, false, ""},
    {"RefusedAfterItsClaim", true, PlateEnd::Refused, true, ""},
    {"StationGoneBeforeTheClaim", false, PlateEnd::StationGone, true, ""},
    {"StationGoneBeforeTheCommit", true, PlateEnd::StationGone, true, ""},
};

class PlateDraws : public ::testing::TestWithParam<DrawCase>
{
protected:
    TestSupport::TestHome home;
};

TEST_P(PlateDraws, AValueDrawnIsARowWhateverThePlatesEnd)
{
    const DrawCase& c = GetParam();
    const QString history = freshHistory();
    const HistoryCounterRule rule = counter(1, 1, 0, false, false);
    {
        auto station = std::make_unique<HistoryStorePg>(PgCluster::shared().url(), history);
        ASSERT_TRUE(station->isConnected()) << station->errorText().toStdString();
        qint64 value = 0;
        ASSERT_TRUE(station->beginPlate());
        ASSERT_TRUE(station->drawCounter(rule, 1, &value));
        ASSERT_EQ(value, 1);
        if (c.claims) {
            ASSERT_EQ(station->claim(HistoryClaim{QString(), QString(), QStringLiteral("SN 1")}), 1);
        }
        if (c.end != PlateEnd::StationGone) {
            ASSERT_TRUE(station->endPlate(c.end == PlateEnd::Kept));
        }
        // StationGone: the connection closes with the plate open, as for a kill.
    }
    HistoryStorePg look(PgCluster::shared().url(), history);
    QList<HistoryDrawRow> draws;
    ASSERT_TRUE(look.drawsNotClaimed(&draws)) << look.errorText().toStdString();
    ASSERT_EQ(draws.size(), c.drawListed ? 1 : 0);
    if (c.drawListed) {
        EXPECT_EQ(draws.front().counter, QStringLiteral("line"));
        EXPECT_EQ(draws.front().first, 1);
        EXPECT_EQ(draws.front().station, HistoryServer::stationName());
    }
    QList<HistoryStoreRow> rows;
    ASSERT_TRUE(look.find(QStringLiteral("SN 1"), &rows));
    EXPECT_EQ(rows.isEmpty() ? QString() : rows.front().state, QLatin1String(c.state));
    // Never given twice: the next draw goes on after it.
    qint64 next = 0;
    ASSERT_TRUE(look.drawCounter(rule, 1, &next));
    EXPECT_EQ(next, 2);
}

INSTANTIATE_TEST_SUITE_P(Ends, PlateDraws, ::testing::ValuesIn(kDrawCases),
                         [](const ::testing::TestParamInfo<DrawCase>& row) { return std::string(row.param.name); });

TEST_F(ServerStore, ADrawDoesNotWaitForAnotherStationsOpenPlate)
{
    // One station's plate holds its claims open (its mark is being laid
    // out); another station draws from the same counter meanwhile. A counter
    // locked until the first plate's commit would hold the second draw until
    // the statement time-out cancels it.
    const QString history = freshHistory();
    const HistoryCounterRule rule = counter(1, 1, 0, false, false);
    HistoryStorePg first(PgCluster::shared().url(), history);
    HistoryStorePg second(PgCluster::shared().url(), history);
    qint64 a = 0;
    qint64 b = 0;
    ASSERT_TRUE(first.beginPlate());
    ASSERT_TRUE(first.drawCounter(rule, 1, &a));
    ASSERT_EQ(first.claim(HistoryClaim{QString(), QString(), QStringLiteral("SN %1").arg(a)}), 1);
    ASSERT_TRUE(second.beginPlate());
    ASSERT_TRUE(second.drawCounter(rule, 1, &b)) << second.errorText().toStdString();
    ASSERT_EQ(second.claim(HistoryClaim{QString(), QString(), QStringLiteral("SN %1").arg(b)}), 1);
    EXPECT_TRUE(second.endPlate(true)) << second.errorText().toStdString();
    EXPECT_TRUE(first.endPlate(true)) << first.errorText().toStdString();
    EXPECT_EQ(QSet<qint64>({a, b}), QSet<qint64>({1, 2}));
    QList<HistoryDrawRow> draws;
    ASSERT_TRUE(first.drawsNotClaimed(&draws));
    EXPECT_TRUE(draws.isEmpty());
}

TEST_F(ServerStore, ASkipInATrayKeepsTheValuesItLeftListed)
{
    // A tray of three parts draws 1 to 3; SN 2 is taken, the plate skips past
    // it and draws 4 to 6. SN 3 was never claimed: its draw stays listed.
    const QString history = freshHistory();
    const HistoryCounterRule rule = counter(1, 1, 0, false, false);
    HistoryStorePg station(PgCluster::shared().url(), history);
    ASSERT_EQ(station.claim(HistoryClaim{QString(), QString(), QStringLiteral("SN 2")}), 1);
    ASSERT_TRUE(station.confirm(HistoryClaim{QString(), QString(), QStringLiteral("SN 2")}));
    qint64 first = 0;
    ASSERT_TRUE(station.beginPlate());
    ASSERT_TRUE(station.drawCounter(rule, 3, &first));
    ASSERT_EQ(first, 1);
    ASSERT_EQ(station.claim(HistoryClaim{QString(), QString(), QStringLiteral("SN 1")}), 1);
    ASSERT_EQ(station.claim(HistoryClaim{QString(), QString(), QStringLiteral("SN 2")}), 0);
    ASSERT_TRUE(station.drawCounter(rule, 3, &first)) << station.errorText().toStdString();
    ASSERT_EQ(first, 4);
    for (int v = 4; v <= 6; ++v)
        ASSERT_EQ(station.claim(HistoryClaim{QString(), QString(), QStringLiteral("SN %1").arg(v)}), 1);
    ASSERT_TRUE(station.endPlate(true)) << station.errorText().toStdString();
    QList<HistoryDrawRow> draws;
    ASSERT_TRUE(station.drawsNotClaimed(&draws));
    ASSERT_EQ(draws.size(), 1);
    EXPECT_EQ(HistoryStorePg::drawText(draws.front().counter, draws.front().first, draws.front().step, draws.front().parts),
              QStringLiteral("counter 'line' values 1 to 3"));
}

TEST_F(ServerStore, AnUnreachableServerIsNamedAndNoStoreOpens)
{
    const QString url = QStringLiteral("postgresql://postgres@localhost/vxtest?host=%1&port=1").arg(home.filePath("nosocket"));
    QString error;
    EXPECT_FALSE(HistoryStore::openServer(url, QStringLiteral("plate.db3"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot reach the history server: connection to server on socket")))
        << error.toStdString();
}

TEST_F(ServerStore, ValuesReachTheServerAsParametersNotAsSql)
{
    QString error;
    auto store = HistoryStore::openServer(PgCluster::shared().url(), freshHistory(), &error);
    ASSERT_TRUE(store) << error.toStdString();
    const QString hostile = QStringLiteral("x'); DROP TABLE mark_log; --");
    ASSERT_EQ(store->claim(HistoryClaim{hostile, hostile, hostile}), 1);
    EXPECT_EQ(store->contentTaken(hostile), 1);
    QString tables;
    ASSERT_TRUE(PgCluster::shared().psql(QStringLiteral("SELECT count(*) FROM mark_log"), &tables));
    EXPECT_GE(tables.trimmed().toInt(), 1);
}

TEST_F(ServerStore, TheUrlsSslmodeReachesTheConnection)
{
    // The test's server speaks no TLS: a URL that requires it is refused by
    // libpq, one that leaves it out connects.
    QString error;
    EXPECT_FALSE(HistoryStore::openServer(PgCluster::shared().tcpUrl() + QStringLiteral("?sslmode=require"),
                                          freshHistory(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("SSL"))) << error.toStdString();
    EXPECT_TRUE(HistoryStore::openServer(PgCluster::shared().tcpUrl() + QStringLiteral("?sslmode=disable"),
                                         freshHistory(), &error))
        << error.toStdString();
}

struct UrlCase
{
    const char* name;
    const char* url;
    const char* fault; //!< the start of the fault; "" when the URL is taken
};

const UrlCase kUrlCases[] = {
    {"HostPortAndDatabase", "postgresql://vx@db.line:5432/history", ""},
    {"ShortScheme", "postgres://vx@db.line/history", ""},
    {"SocketFolder", "postgresql://vx@localhost/history?host=/run/postgresql", ""},
    {"SocketFolderWithoutHost", "postgresql:///history?host=/run/postgresql", ""},
    {"UserWithoutHost", "postgresql://vx@/history?host=/run/postgresql", ""},
    {"TlsAsked", "postgresql://vx@db.line/history?sslmode=verify-full", ""},
    {"PasswordInTheUrl", "postgresql://vx:secret@db.line/history", "the history server URL holds a password"},
    {"PasswordAsParameter", "postgresql://vx@db.line/history?password=secret", "the history server URL holds a password"},
    {"OtherScheme", "mysql://vx@db.line/history", "'mysql://vx@db.line/history' is not a postgresql:// URL"},
    {"NoDatabase", "postgresql://vx@db.line", "'postgresql://vx@db.line' names no database"},
};

class ServerUrl : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(ServerUrl, IsTakenOrRefusedWithItsFault)
{
    const QString fault = HistoryServer::urlFault(QLatin1String(GetParam().url));
    if (*GetParam().fault == 0)
        EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
    else
        EXPECT_TRUE(fault.startsWith(QLatin1String(GetParam().fault))) << fault.toStdString();
    EXPECT_FALSE(fault.contains(QLatin1String("secret")));
}

INSTANTIATE_TEST_SUITE_P(Urls, ServerUrl, ::testing::ValuesIn(kUrlCases),
                         [](const ::testing::TestParamInfo<UrlCase>& row) { return std::string(row.param.name); });

TEST(HistoryServerChoice, TheOptionComesBeforeTheEnvironmentBeforeTheSetting)
{
    TestSupport::TestHome home;
    Core::Settings* settings = Core::Settings::instance();
    settings->setValue(Core::Setting::historyServer, QStringLiteral("postgresql://a@setting/db"));
    EXPECT_EQ(HistoryServer::url(), QStringLiteral("postgresql://a@setting/db"));
    qputenv("VX_HISTORY_SERVER", "postgresql://a@env/db");
    EXPECT_EQ(HistoryServer::url(), QStringLiteral("postgresql://a@env/db"));
    settings->setRunValue(Core::RunValue::historyServerOption, QStringLiteral("postgresql://a@option/db"));
    EXPECT_EQ(HistoryServer::url(), QStringLiteral("postgresql://a@option/db"));
    qunsetenv("VX_HISTORY_SERVER");
}

} // namespace
