// The shared history on a local PostgreSQL server (a throw-away cluster of
// the bench's own, tests/support/PgCluster): claims per second and claim time
// (p50, p99) with 1, 4 and 16 stations, each a thread with a connection of
// its own; the same for a whole plate (the counter's draw, committed by
// itself, then the claim, then the confirm of its mark), and for the plate
// as it was before (draw and claim in one transaction that holds the
// counter's row until its commit); the duplicate check at 1 M rows on the
// server and in a history file.
#include "PgCluster.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "print/history/HistoryServer.h"
#include "print/history/HistoryStorePg.h"

#include <libpq-fe.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using VxTest::PgCluster;

struct ClaimSetup
{
    ClaimSetup()
    {
        Core::Settings::setHomeDir(home.path());
        Core::ConsoleSingleton::instance()->setLevel(Core::ConsoleSingleton::Silent);
        ok = PgCluster::shared().start();
    }
    ~ClaimSetup() { PgCluster::shared().stop(); }
    QTemporaryDir home;
    bool ok = false;
};

ClaimSetup& setup()
{
    static ClaimSetup s;
    return s;
}

QString freshHistory()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(16) + QStringLiteral(".db3");
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

//! The plate in one transaction, draw to commit: the counter's row stays
//! locked over the draw, the claim and the commit (three round trips).
class OneTransactionPlate
{
public:
    OneTransactionPlate(const QString& url, const QString& history)
        : m_conn(PQconnectdb(Print::HistoryServer::connectionString(url).toUtf8().constData()))
        , m_history(history.toUtf8())
    {
        ok = PQstatus(m_conn) == CONNECTION_OK && exec("SELECT set_config('synchronous_commit', 'on', false)", {});
    }
    ~OneTransactionPlate() { PQfinish(m_conn); }
    OneTransactionPlate(const OneTransactionPlate&) = delete;
    OneTransactionPlate& operator=(const OneTransactionPlate&) = delete;

    bool plate()
    {
        QByteArray value;
        if (!exec("BEGIN", {})
            || !exec("INSERT INTO mark_counter AS c (history, name, next_value) VALUES ($1, 'line', 2) "
                     "ON CONFLICT (history, name) DO UPDATE SET next_value = c.next_value + 1 RETURNING next_value - 1",
                     {m_history}, &value))
            return false;
        const QByteArray content = "SN " + value;
        return exec("INSERT INTO mark_log (history, type, name, content, station) VALUES ($1, 'Text', 'serial', $2, 'bench') "
                    "ON CONFLICT (history, content) DO NOTHING RETURNING id",
                    {m_history, content})
            && exec("COMMIT", {})
            && exec("UPDATE mark_log SET state = 'marked', marked_at = now() WHERE history = $1 AND content = $2 "
                    "AND state = 'claimed'",
                    {m_history, content});
    }

    bool ok = false;

private:
    bool exec(const char* sql, const std::vector<QByteArray>& params, QByteArray* first = nullptr)
    {
        std::vector<const char*> values;
        for (const QByteArray& p : params)
            values.push_back(p.constData());
        PGresult* res = PQexecParams(m_conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(res);
        const bool done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (done && first && PQntuples(res) == 1)
            *first = PQgetvalue(res, 0, 0);
        PQclear(res);
        return done;
    }

    PGconn* m_conn;
    QByteArray m_history;
};

enum class Work { Claim, Plate, PlateOneTransaction };

//! `stations` threads, each `perStation` times: one claim, one plate (the
//! draw committed by itself, the claim, then the confirm) or one plate as
//! before (draw and claim in one transaction, then the confirm); flat out,
//! or one every `paceMs` per station (a station marking at that rate).
void runStations(benchmark::State& state, Work work, int paceMs = 0)
{
    if (!setup().ok) {
        state.SkipWithError(PgCluster::shared().error().toUtf8().constData());
        return;
    }
    const int stations = int(state.range(0));
    const int perStation = paceMs > 0 ? 200 : 4000 / stations + 200;
    for (auto _ : state) {
        const QString history = freshHistory();
        std::vector<std::vector<double>> times(static_cast<size_t>(stations));
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int s = 0; s < stations; ++s) {
            threads.emplace_back([&, s] {
                Print::HistoryStorePg store(PgCluster::shared().url(), history);
                OneTransactionPlate before(PgCluster::shared().url(), history);
                if (!before.ok)
                    ++failures;
                ++ready;
                while (!go)
                    std::this_thread::yield();
                const Print::HistoryCounterRule counter{QStringLiteral("line"), 1, 1, 0, false, false};
                std::vector<double>& mine = times[size_t(s)];
                mine.reserve(size_t(perStation));
                // Stations keep their own beat: spread over the interval.
                Clock::time_point slot = Clock::now() + std::chrono::microseconds(paceMs * 1000 * s / stations);
                for (int i = 0; i < perStation; ++i) {
                    if (paceMs > 0) {
                        slot += std::chrono::milliseconds(paceMs);
                        std::this_thread::sleep_until(slot);
                    }
                    const Clock::time_point t0 = Clock::now();
                    bool ok = true;
                    if (work == Work::PlateOneTransaction) {
                        ok = before.plate();
                    } else if (work == Work::Plate) {
                        qint64 value = 0;
                        ok = store.beginPlate() && store.drawCounter(counter, 1, &value);
                        const Print::HistoryClaim claim{QStringLiteral("Text"), QStringLiteral("serial"),
                                                        QStringLiteral("SN %1").arg(value)};
                        ok = ok && store.claim(claim) == 1 && store.endPlate(true) && store.confirm(claim);
                    } else {
                        ok = store.claim(Print::HistoryClaim{QStringLiteral("Text"), QStringLiteral("serial"),
                                                             QStringLiteral("S%1-%2").arg(s).arg(i)}) == 1;
                    }
                    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    if (!ok)
                        ++failures;
                }
            });
        }
        while (ready < stations)
            std::this_thread::yield();
        const Clock::time_point start = Clock::now();
        go = true;
        for (std::thread& t : threads)
            t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        std::vector<double> all;
        for (const auto& v : times)
            all.insert(all.end(), v.begin(), v.end());
        state.counters["per_s"] = double(all.size()) / seconds;
        state.counters["p50_ms"] = percentile(all, 0.50);
        state.counters["p99_ms"] = percentile(all, 0.99);
        if (failures > 0)
            state.SkipWithError("a claim failed");
    }
}

void BM_Server_Claim(benchmark::State& state)
{
    runStations(state, Work::Claim);
}
BENCHMARK(BM_Server_Claim)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Server_Plate(benchmark::State& state)
{
    runStations(state, Work::Plate);
}
BENCHMARK(BM_Server_Plate)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Server_PlateOneTransaction(benchmark::State& state)
{
    runStations(state, Work::PlateOneTransaction);
}
BENCHMARK(BM_Server_PlateOneTransaction)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

//! 16 stations marking 100 plates/s each: what a plate costs a mark on a
//! line well beyond the plant's 10 parts/s per station.
void BM_Server_PlatePaced(benchmark::State& state)
{
    runStations(state, Work::Plate, 10);
}
BENCHMARK(BM_Server_PlatePaced)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Server_PlateOneTransactionPaced(benchmark::State& state)
{
    runStations(state, Work::PlateOneTransaction, 10);
}
BENCHMARK(BM_Server_PlateOneTransactionPaced)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

//! The duplicate check of a content in a history of 1 M rows (server or
//! file): half of the contents asked are there.
void duplicateCheck(benchmark::State& state, Print::HistoryStore* store)
{
    std::vector<double> times;
    qint64 i = 0;
    for (auto _ : state) {
        const QString content = QStringLiteral("SN%1").arg((i++ * 7919) % 2000000, 8, 10, QLatin1Char('0'));
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(store->contentTaken(content));
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["p50_us"] = percentile(times, 0.50);
    state.counters["p99_us"] = percentile(times, 0.99);
}

void BM_Server_DuplicateCheck_1M(benchmark::State& state)
{
    if (!setup().ok) {
        state.SkipWithError(PgCluster::shared().error().toUtf8().constData());
        return;
    }
    static const QString history = freshHistory();
    static bool filled = false;
    if (!filled) {
        Print::HistoryStorePg make(PgCluster::shared().url(), history);
        filled = PgCluster::shared().psql(
            QStringLiteral("INSERT INTO mark_log (history, content, station, state) SELECT '%1', 'SN' || lpad(g::text, 8, '0'), "
                           "'bench', 'marked' FROM generate_series(0, 999999) g; ANALYZE mark_log")
                .arg(history));
    }
    Print::HistoryStorePg store(PgCluster::shared().url(), history);
    duplicateCheck(state, &store);
}
BENCHMARK(BM_Server_DuplicateCheck_1M)->Iterations(20000);

void BM_File_DuplicateCheck_1M(benchmark::State& state)
{
    const QString path = QDir(setup().home.path()).filePath(QStringLiteral("m1.db3"));
    static bool filled = false;
    if (!filled) {
        QString error;
        { auto made = Print::HistoryStore::openFile(path, &error); }
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"),
                    {path, QStringLiteral("WITH RECURSIVE g(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM g WHERE x < 999999) "
                                          "INSERT INTO markLog (type,name,content,date,time) SELECT 'Text','serial',"
                                          "printf('SN%08d', x),'2026/12/24','10:40:59' FROM g")});
        filled = shell.waitForFinished(300000) && shell.exitCode() == 0;
    }
    QString error;
    auto store = Print::HistoryStore::openFile(path, &error);
    if (!filled || !store) {
        state.SkipWithError("cannot make the history file");
        return;
    }
    duplicateCheck(state, store.get());
}
BENCHMARK(BM_File_DuplicateCheck_1M)->Iterations(20000);

} // namespace
