// The shared history on a local PostgreSQL server (a throw-away cluster of
// the bench's own, tests/support/PgCluster): claims per second and claim time
// (p50, p99) with 1, 4 and 16 stations, each a thread with a connection of
// its own; the same for a whole plate (counter draw + claim in one
// transaction, then the confirm of its mark); the duplicate check at 1 M
// rows on the server and in a history file.
#include "PgCluster.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "print/history/HistoryStorePg.h"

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

//! `stations` threads, each `perStation` times: one claim (plate false) or
//! one plate (draw + claim in a transaction, then the confirm); flat out, or
//! one every `paceMs` per station (a station marking at that rate).
void runStations(benchmark::State& state, bool plate, int paceMs = 0)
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
                ++ready;
                while (!go)
                    std::this_thread::yield();
                const Print::HistoryCounterSpec counter{QStringLiteral("line"), 1, 1, 0, false, false};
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
                    if (plate) {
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
    runStations(state, false);
}
BENCHMARK(BM_Server_Claim)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Server_Plate(benchmark::State& state)
{
    runStations(state, true);
}
BENCHMARK(BM_Server_Plate)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

//! 16 stations marking 100 plates/s each: what a plate costs a mark on a
//! line well beyond the plant's 10 parts/s per station.
void BM_Server_PlatePaced(benchmark::State& state)
{
    runStations(state, true, 10);
}
BENCHMARK(BM_Server_PlatePaced)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
