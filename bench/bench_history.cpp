// History files at 10 k, 100 k and 1 M rows: the duplicate check (p50, p99),
// the insert of one mark's record with its commit (p50, p95, p99), and the
// CSV export against the sqlite3 shell's -csv output of the same file in the
// same run (ratio: shell time / our time, above 1 means ours is faster),
// with the export's time per row at two sizes to show it grows linearly.
#include "core/ConsoleSingleton.h"
#include "core/HistoryRecordData.h"
#include "core/Settings.h"
#include "doc/TextEntity.h"
#include "doc/VariableText.h"
#include "print/history/HistoryRecorder.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QString content(qint64 i)
{
    return QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0'));
}

struct HistorySetup {
    HistorySetup()
    {
        Core::Settings::setHomeDir(home.path());
        Core::ConsoleSingleton::instance()->setLevel(Core::ConsoleSingleton::Silent);
        // Big files take rows without deleting old ones.
        Core::Settings::instance()->setValue(Core::Setting::recordCountLimit, 100000000);
    }
    QTemporaryDir home;
};

HistorySetup& setup()
{
    static HistorySetup s;
    return s;
}

//! A history file of `rows` rows SN00000000.., made once per size.
QString fileOf(int rows)
{
    static QMap<int, QString> made;
    if (made.contains(rows))
        return made.value(rows);
    const QString path = QDir(setup().home.path()).filePath(QStringLiteral("h%1.db3").arg(rows));
    Print::HistoryRecorder::makeRecordFile(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO markLog (type,name,content,date,time) VALUES ('Text','serial',?,"
                                 "'2026/12/24','10:00:00')"));
        for (int i = 0; i < rows; ++i) {
            q.bindValue(0, content(i));
            q.exec();
        }
        q.finish();
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    made.insert(rows, path);
    return path;
}

std::unique_ptr<Doc::TextEntity> textEntity(const QString& path)
{
    auto e = std::make_unique<Doc::TextEntity>();
    e->setContent(Doc::VariableText({Doc::VariableSegment::fixed(QStringLiteral("x"))}));
    e->setName(QStringLiteral("serial"));
    Core::HistoryRecordData h;
    h.setEnable(true);
    h.setDuplicateCheck(true);
    h.setOutputPath(path);
    e->setHistoryRecord(h);
    return e;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void BM_DuplicateCheck(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString path = fileOf(rows);
    Print::HistoryRecorder recorder(0, 1, 0, path);
    auto entity = textEntity(path);
    std::mt19937 random(7);
    std::vector<double> us;
    int i = 0;
    for (auto _ : state) {
        // Half recorded contents, half free ones, at random places of the file.
        const qint64 n = qint64(random() % unsigned(rows)) + ((i++ % 2) ? rows : 0);
        entity->setTextData(0, content(n));
        QString out;
        const auto start = Clock::now();
        const bool free = recorder.checkEntityDuplicate(entity.get(), out);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        benchmark::DoNotOptimize(free);
        recorder.clearDuplicateState();
    }
    state.counters["p50_us"] = percentile(us, 0.50);
    state.counters["p99_us"] = percentile(us, 0.99);
}
BENCHMARK(BM_DuplicateCheck)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// One record a benchmark iteration, each a new content after `rows`; the
// p50/p95/p99 of the save, commit included, go to the counters.
template <typename Entity>
void measureInserts(benchmark::State& state, Print::HistoryRecorder& recorder, Entity& entity, qint64 rows)
{
    std::vector<double> us;
    qint64 n = rows;
    for (auto _ : state) {
        entity->setTextData(0, content(n++));
        const auto start = Clock::now();
        const bool ok = recorder.saveEntityRecords({entity.get()});
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (!ok)
            state.SkipWithError("insert failed");
    }
    state.counters["p50_us"] = percentile(us, 0.50);
    state.counters["p95_us"] = percentile(us, 0.95);
    state.counters["p99_us"] = percentile(us, 0.99);
}

// One mark's record: transaction, insert, commit, on a file of 1 M rows.
void BM_InsertOneMark(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString path = QDir(setup().home.path()).filePath(QStringLiteral("insert%1.db3").arg(rows));
    QFile::remove(path);
    QFile::copy(fileOf(rows), path);
    Print::HistoryRecorder recorder(0, 1, 0, path);
    auto entity = textEntity(path);
    measureInserts(state, recorder, entity, rows);
}
BENCHMARK(BM_InsertOneMark)->Arg(1000000)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// A full file at the default limit with the delete strategy: every record
// first deletes the oldest row.
void BM_InsertOneMarkFullFile(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString path = QDir(setup().home.path()).filePath(QStringLiteral("full%1.db3").arg(rows));
    QFile::remove(path);
    QFile::copy(fileOf(rows), path);
    Core::Settings::instance()->setValue(Core::Setting::recordCountLimit, rows);
    Print::HistoryRecorder recorder(0, 1, 0, path);
    auto entity = textEntity(path);
    measureInserts(state, recorder, entity, rows);
    Core::Settings::instance()->setValue(Core::Setting::recordCountLimit, 100000000);
}
BENCHMARK(BM_InsertOneMarkFullFile)->Arg(100000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

double shellCsvSeconds(const QString& db, const QString& csv)
{
    QProcess shell;
    shell.setStandardOutputFile(csv);
    const auto start = Clock::now();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), db,
                                            QStringLiteral("SELECT type,name,content,date,time FROM markLog")});
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
        return -1.0;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ours (the same five fields, columns 62) against the shell, one after the
// other on the same file in the same run.
void BM_ExportCsv(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString db = fileOf(rows);
    const QString ours = QDir(setup().home.path()).filePath(QStringLiteral("ours.csv"));
    const QString theirs = QDir(setup().home.path()).filePath(QStringLiteral("shell.csv"));
    double oursSeconds = 0.0;
    double shellSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!Print::HistoryRecorder::exportToCsv(db, ours, 62, QStringLiteral("UTF-8")))
            state.SkipWithError("export failed");
        oursSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        const double s = shellCsvSeconds(db, theirs);
        if (s < 0)
            state.SkipWithError("the sqlite3 shell failed");
        shellSeconds += s;
    }
    const double runs = double(state.iterations());
    state.counters["ours_s"] = oursSeconds / runs;
    state.counters["shell_s"] = shellSeconds / runs;
    state.counters["shell_over_ours"] = shellSeconds / oursSeconds;
    state.counters["ours_ns_per_row"] = oursSeconds / runs / rows * 1e9;
}
BENCHMARK(BM_ExportCsv)->Arg(250000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
