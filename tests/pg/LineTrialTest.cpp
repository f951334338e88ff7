// Stations of a line: vxmark processes with homes of their own mark one
// document whose serial draws from a counter on the shared server. Together
// they mark every value once; a killed station and a restarted server leave
// gaps only where a claim is listed as claimed and not marked.
#include "PgCluster.h"
#include "VxmarkProcess.h"

#include "print/history/HistoryStorePg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Print::HistoryStorePg;
using VxTest::PgCluster;

namespace {

const int kStations = 4;
const int kMarksEach = 250;

//! A text entity "SN nnnnnn" whose serial draws from counter "line" and
//! records into `history` with its duplicate check.
QByteArray lineDocument(const QString& history)
{
    const QJsonObject serial{{"type", "serial"}, {"start", 1}, {"step", 1}, {"digits", 6}, {"counter", "line"}};
    const QJsonObject text{{"kind", "text"},
                           {"id", 10},
                           {"name", "serial"},
                           {"layer", 1},
                           {"segments", QJsonArray{QJsonObject{{"type", "fixed"}, {"text", "SN "}}, serial}},
                           {"fontType", "hershey"},
                           {"font", "futural"},
                           {"height", 2.0},
                           {"origin", QJsonArray{0, 0}},
                           {"history", QJsonObject{{"enable", true}, {"duplicateCheck", true}, {"outputPath", history}}}};
    const QJsonObject layer{{"id", 1}, {"name", "text"},
                            {"markParams", QJsonObject{{"markingCount", 1}, {"markingSpeed", 2000}, {"power", 40},
                                                       {"frequency", 30}, {"pulseWidth", 10}}}};
    const QJsonObject doc{{"format", "vxdoc"}, {"version", 1}, {"layers", QJsonArray{layer}}, {"entities", QJsonArray{text}}};
    return QJsonDocument(doc).toJson();
}

struct Station
{
    QTemporaryDir home;
    QString name;
    std::unique_ptr<QProcess> process;
    QStringList marked; //!< what its runs said they marked, over all runs
    QString out;        //!< what its runs wrote to stdout, over all runs
    int runs = 0;

    QString doc() const { return home.filePath(QStringLiteral("doc.vxdoc")); }
};

struct ServerRow
{
    QString content;
    QString state;
    QString station;
};

class LineTrial : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PgCluster::shared().running()) << PgCluster::shared().error().toStdString();
        history = QStringLiteral("line-%1.db3").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        for (int i = 0; i < kStations; ++i) {
            auto station = std::make_unique<Station>();
            ASSERT_TRUE(station->home.isValid());
            station->name = QStringLiteral("station%1").arg(i + 1);
            QFile f(station->doc());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(lineDocument(history));
            f.close();
            QSettings settings(station->home.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Station/name"), station->name);
            settings.sync();
            stations.push_back(std::move(station));
        }
    }

    //! Starts a run of `count` marks on the station.
    void start(Station& s, int count, const char* timeFactor)
    {
        s.process = std::make_unique<QProcess>();
        VxmarkTest::startProgram(*s.process, s.home.path(),
                                 {"--time-factor", timeFactor, "mark", s.doc(), "--count", QString::number(count),
                                  "--history-server", PgCluster::shared().url()});
        ++s.runs;
        ASSERT_TRUE(s.process->waitForStarted(10000));
    }

    //! Collects what a finished (or killed) run said it marked.
    void collect(Station& s)
    {
        static const QRegularExpression line(QStringLiteral("^mark \\d+: (SN \\d+)$"), QRegularExpression::MultilineOption);
        const QString out = QString::fromUtf8(s.process->readAllStandardOutput());
        s.out += out;
        lastErrors += QString::fromUtf8(s.process->readAllStandardError());
        if (s.process->exitStatus() == QProcess::NormalExit && s.process->exitCode() != 0)
            ++failedRuns;
        for (auto it = line.globalMatch(out); it.hasNext();)
            s.marked.append(it.next().captured(1));
        s.process.reset();
    }

    QList<ServerRow> serverRows()
    {
        QString out;
        EXPECT_TRUE(PgCluster::shared().psql(
            QStringLiteral("SELECT content, state, station FROM mark_log WHERE history = '%1' ORDER BY id").arg(history), &out))
            << PgCluster::shared().error().toStdString();
        QList<ServerRow> rows;
        for (const QString& l : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = l.split(QLatin1Char('|'));
            if (f.size() == 3)
                rows.append(ServerRow{f.at(0), f.at(1), f.at(2)});
        }
        return rows;
    }

    //! Marked rows per station; empty while the server is down.
    QMap<QString, int> markedPerStation()
    {
        QString out;
        QMap<QString, int> marked;
        if (!PgCluster::shared().psql(QStringLiteral("SELECT station, count(*) FROM mark_log WHERE history = '%1' AND "
                                                     "state = 'marked' GROUP BY station")
                                          .arg(history),
                                      &out))
            return marked;
        for (const QString& l : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            marked.insert(l.section(QLatin1Char('|'), 0, 0), l.section(QLatin1Char('|'), 1, 1).toInt());
        return marked;
    }

    //! The claims `vxmark history info` lists as claimed and not marked;
    //! with `drawn`, the values it lists as drawn and not claimed, and with
    //! `next` the counter's next value.
    QStringList listedClaims(Station& s, QList<int>* drawn = nullptr, int* next = nullptr)
    {
        const VxmarkTest::ProgramRun info = VxmarkTest::runProgram(
            s.home.path(), {"history", "info", "--doc", s.doc(), "--history-server", PgCluster::shared().url()});
        EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
        static const QRegularExpression claim(QStringLiteral("^  '(SN \\d+)'  claimed by station"), QRegularExpression::MultilineOption);
        static const QRegularExpression draw(QStringLiteral("^  counter 'line' value (\\d+)  drawn by station"),
                                             QRegularExpression::MultilineOption);
        static const QRegularExpression counter(QStringLiteral("^counter line: next (\\d+)$"), QRegularExpression::MultilineOption);
        QStringList claims;
        for (auto it = claim.globalMatch(info.out); it.hasNext();)
            claims.append(it.next().captured(1));
        for (auto it = draw.globalMatch(info.out); drawn && it.hasNext();)
            drawn->append(it.next().captured(1).toInt());
        if (next)
            *next = counter.match(info.out).captured(1).toInt();
        return claims;
    }

    static QString serial(int value) { return QStringLiteral("SN %1").arg(value, 6, 10, QLatin1Char('0')); }

    QString history;
    std::vector<std::unique_ptr<Station>> stations;
    QString lastErrors;
    int failedRuns = 0; //!< runs that ended with an error (the lost server)
};

TEST_F(LineTrial, FourStationsDrawEveryValueOfOneCounterOnce)
{
    for (auto& s : stations)
        start(*s, kMarksEach, "0");
    for (auto& s : stations) {
        ASSERT_TRUE(s->process->waitForFinished(120000));
        EXPECT_EQ(s->process->exitCode(), 0) << s->process->readAllStandardError().toStdString();
        collect(*s);
        EXPECT_EQ(s->marked.size(), kMarksEach) << s->name.toStdString();
    }
    // What the boards marked: 1..1000, each once.
    QStringList marked;
    for (auto& s : stations)
        marked += s->marked;
    std::sort(marked.begin(), marked.end());
    QStringList expected;
    for (int v = 1; v <= kStations * kMarksEach; ++v)
        expected.append(serial(v));
    EXPECT_EQ(marked, expected);
    // And the server holds each as marked, by the station that marked it.
    QMap<QString, QString> byContent;
    for (const ServerRow& r : serverRows()) {
        EXPECT_EQ(r.state, QStringLiteral("marked")) << r.content.toStdString();
        byContent.insert(r.content, r.station);
    }
    EXPECT_EQ(byContent.size(), kStations * kMarksEach);
    for (auto& s : stations)
        for (const QString& c : s->marked)
            EXPECT_EQ(byContent.value(c), s->name) << c.toStdString();
    QList<int> drawn;
    EXPECT_TRUE(listedClaims(*stations.front(), &drawn).isEmpty());
    EXPECT_TRUE(drawn.isEmpty());
    // Each run says what it marked on the server, as a run on files does.
    for (auto& s : stations)
        EXPECT_TRUE(s->out.contains(QStringLiteral("  history: %1 new records in history '%2' on %3 (")
                                        .arg(kMarksEach)
                                        .arg(history, PgCluster::shared().url())))
            << s->out.toStdString();
}

TEST_F(LineTrial, AKilledStationAndARestartedServerLeaveOnlyListedGaps)
{
    // Slow enough boards that the kill and the restart fall inside runs.
    const char* timeFactor = "0.02";
    for (auto& s : stations)
        start(*s, kMarksEach, timeFactor);
    bool killed = false;
    bool restarted = false;
    QElapsedTimer limit;
    limit.start();
    for (;;) {
        const QMap<QString, int> done = markedPerStation();
        QStringList counts;
        for (auto& s : stations)
            counts.append(QString::number(done.value(s->name)));
        ASSERT_LT(limit.elapsed(), 120000) << "the stations did not reach their marks (killed " << killed << ", restarted "
                                           << restarted << ", marked " << counts.join(QStringLiteral(", ")).toStdString()
                                           << "); " << lastErrors.toStdString();
        int total = 0;
        for (int n : done)
            total += n;
        if (!killed && done.value(stations[1]->name) >= 40 && stations[1]->process) {
            stations[1]->process->kill(); // SIGKILL
            ASSERT_TRUE(stations[1]->process->waitForFinished(10000));
            killed = true;
        }
        if (killed && !restarted && total >= kStations * kMarksEach / 2) {
            ASSERT_TRUE(PgCluster::shared().stop());
            ASSERT_TRUE(PgCluster::shared().start()) << PgCluster::shared().error().toStdString();
            restarted = true;
        }
        bool running = false;
        for (auto& s : stations) {
            // A process learns of its end only while it is waited on.
            if (s->process && !s->process->waitForFinished(5) && s->process->state() != QProcess::NotRunning) {
                running = true;
                continue;
            }
            if (s->process) {
                // Its last marks may not be in `done` yet: start it again
                // from the next count.
                collect(*s);
                running = true;
                continue;
            }
            const int remaining = kMarksEach - done.value(s->name, kMarksEach);
            // A station whose run ended (done, killed, or stopped by the
            // lost server) starts again for what it has left.
            if (remaining > 0 && !done.isEmpty()) {
                start(*s, remaining, timeFactor);
                running = true;
            }
        }
        if (!running && restarted)
            break;
    }

    // No value was marked twice, whatever the runs and their ends.
    QStringList marked;
    for (auto& s : stations)
        marked += s->marked;
    const QSet<QString> once(marked.begin(), marked.end());
    QStringList twice;
    for (auto& s : stations)
        for (const QString& c : s->marked)
            if (marked.count(c) > 1)
                twice.append(s->name + QLatin1Char(':') + c);
    EXPECT_EQ(once.size(), marked.size()) << "marked twice: " << twice.join(QStringLiteral(", ")).toStdString();

    // Every value the counter gave is a row: marked, or claimed and listed,
    // or (the station or the server gone between the draw and the claim) a
    // draw that `history info` lists.
    const QList<ServerRow> rows = serverRows();
    QMap<QString, QString> state;
    for (const ServerRow& r : rows)
        state.insert(r.content, r.state);
    QList<int> drawn;
    int next = 0;
    const QStringList listed = listedClaims(*stations.front(), &drawn, &next);
    const int highest = next - 1;
    QStringList claimed;
    for (int v = 1; v <= highest; ++v) {
        ASSERT_TRUE(state.contains(serial(v)) || drawn.contains(v)) << "value " << v << " was drawn but is listed nowhere";
        EXPECT_FALSE(state.contains(serial(v)) && drawn.contains(v)) << "value " << v << " is a row and a draw";
        if (state.value(serial(v)) == QLatin1String("claimed"))
            claimed.append(serial(v));
    }
    // `history info` lists the claims in the order the stations made them.
    QStringList listedInOrder = listed;
    listedInOrder.sort();
    EXPECT_EQ(listedInOrder, claimed);
    // Each station marked its share; the gaps are few: at most one plate per
    // station for the kill and the restart.
    EXPECT_EQ(highest - claimed.size() - drawn.size(), kStations * kMarksEach);
    EXPECT_LE(claimed.size() + drawn.size(), 1 + kStations);
    EXPECT_GE(failedRuns, 1) << "the restart of the server stopped no run";
    // What a station's runs said they marked is on the server: marked, or
    // still claimed where the server went between the mark and its
    // confirmation (the run said so when it stopped).
    for (auto& s : stations)
        for (const QString& c : s->marked)
            EXPECT_TRUE(state.value(c) == QLatin1String("marked")
                        || (state.value(c) == QLatin1String("claimed")
                            && lastErrors.contains(QStringLiteral("marked, its claim left unconfirmed on the server: '%1'").arg(c))))
                << c.toStdString() << " is " << state.value(c).toStdString();
}

TEST_F(LineTrial, AStationIsRefusedAContentAnotherStationMarked)
{
    // Serials counting on each station by themselves: the second station's
    // first content is the first station's, and the server says so.
    for (int i = 0; i < 2; ++i) {
        QFile f(stations[size_t(i)]->doc());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QJsonArray entities = doc["entities"].toArray();
        QJsonObject text = entities[0].toObject();
        QJsonArray segments = text["segments"].toArray();
        QJsonObject serial = segments[1].toObject();
        serial.remove("counter");
        segments[1] = serial;
        text["segments"] = segments;
        entities[0] = text;
        doc["entities"] = entities;
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(doc).toJson());
    }
    const QStringList args{"--time-factor", "0", "mark", stations[0]->doc(), "--count", "2", "--history-server", PgCluster::shared().url()};
    ASSERT_EQ(VxmarkTest::runProgram(stations[0]->home.path(), args).exitCode, 0);
    QStringList second = args;
    second[3] = stations[1]->doc();
    const VxmarkTest::ProgramRun refused = VxmarkTest::runProgram(stations[1]->home.path(), second);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("vxmark: history: 'SN 000001' of entity 'serial' is already in history "
                                                    "'%1' on %2, first marked on ").arg(history, PgCluster::shared().url())))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(" by station station1; refused (--allow-duplicates marks it again) (code 4)"))
        << refused.err.toStdString();
}

TEST_F(LineTrial, ASkipDrawsTheNextValuesFromTheCounter)
{
    // Another station marked SN 000002 without the counter. A tray of two
    // parts draws 1 and 2, finds 2 taken and skips: the counter gives the
    // next two values (a serial counting on by itself would take values that
    // the counter gives the next plate, and skip again at every plate).
    Station& s = *stations.front();
    {
        ASSERT_TRUE(QFile(s.doc()).remove());
        QJsonObject doc = QJsonDocument::fromJson(lineDocument(history)).object();
        QJsonArray entities = doc["entities"].toArray();
        QJsonObject text = entities[0].toObject();
        QJsonObject record = text["history"].toObject();
        record["skipDuplicated"] = true;
        text["history"] = record;
        entities[0] = text;
        doc["entities"] = entities;
        QFile f(s.doc());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(doc).toJson());
    }
    const HistoryStorePg tables(PgCluster::shared().url(), history);
    ASSERT_TRUE(tables.isConnected()) << tables.errorText().toStdString();
    ASSERT_TRUE(PgCluster::shared().psql(QStringLiteral("INSERT INTO mark_log (history, content, station, state) "
                                                        "VALUES ('%1', 'SN 000002', 'elsewhere', 'marked')")
                                             .arg(history)));
    const QStringList mark{"--time-factor", "0", "mark", s.doc(), "--history-server", PgCluster::shared().url(), "--count"};
    const VxmarkTest::ProgramRun tray = VxmarkTest::runProgram(s.home.path(), mark + QStringList{"1", "--offsets", "0,0;30,0"});
    EXPECT_EQ(tray.exitCode, 0) << tray.err.toStdString();
    EXPECT_TRUE(tray.out.contains("mark 1: SN 000003 | SN 000004\n")) << tray.out.toStdString();
    // The first part's claim went with the skip: the summary names it.
    EXPECT_TRUE(tray.out.contains(QStringLiteral("  history: 2 new records in history '%1' on %2; claimed and not marked: "
                                                 "'SN 000001' (")
                                      .arg(history, PgCluster::shared().url())))
        << tray.out.toStdString();
    const VxmarkTest::ProgramRun next = VxmarkTest::runProgram(s.home.path(), mark + QStringList{"2"});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.out.contains("mark 1: SN 000005\n") && next.out.contains("mark 2: SN 000006\n")) << next.out.toStdString();
    EXPECT_FALSE(next.out.contains("skipped")) << next.out.toStdString();
    int counterNext = 0;
    EXPECT_EQ(listedClaims(s, nullptr, &counterNext), QStringList{serial(1)});
    EXPECT_EQ(counterNext, 7);
}

TEST_F(LineTrial, AnUnreachableServerRefusesTheRunBeforeAnyMark)
{
    Station& s = *stations.front();
    const QString url = QStringLiteral("postgresql://postgres@localhost/vxtest?host=%1&port=1").arg(s.home.filePath("gone"));
    const VxmarkTest::ProgramRun run =
        VxmarkTest::runProgram(s.home.path(), {"--time-factor", "0", "mark", s.doc(), "--count", "3", "--history-server", url});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("vxmark: history: cannot use history '%1' on %2 for entity 'serial': "
                                                "cannot reach the history server: ")
                                     .arg(history, url)))
        << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("mark 1:"))) << run.out.toStdString();
}

} // namespace
