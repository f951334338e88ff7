// vxmark killed with SIGKILL at random moments of continuous runs with
// history, duplicate check and skip, and started again each time: every file
// stays intact, no run marks what the history held at its start, and a
// content marked twice is only ever one whose record the kill cut off. Also
// with the plate's code showing its text's serial, and on a tray of parts.
#include "VxmarkProcess.h"

#include "../print/history/HistoryFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <random>

using VxmarkTest::examplePath;

namespace {

//! What the log of one killed run says.
struct TrialLog {
    int boardMarks = 0;     //!< marks the board reported finished (its print count)
    QStringList marked;     //!< contents the host learned were marked, in order
    int recordedLines = 0;  //!< commits after a mark (save time 1)
    QList<qint64> windowMs; //!< board report to commit, per mark (save time 1)
};

TrialLog readLog(const QString& path)
{
    TrialLog log;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return log;
    const QRegExp count("PrintResultManager::slotOnPrintResultChanged: (\\d+),");
    const QRegExp marked("HistoryRecordManager::updatePrintContentListener:: marked (.*)\\.$");
    QDateTime reportAt;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const QDateTime at = QDateTime::fromString(line.section(' ', 0, 0), Qt::ISODateWithMs);
        if (count.indexIn(line) >= 0) {
            const int n = count.cap(1).toInt();
            if (n > log.boardMarks) {
                log.boardMarks = n;
                reportAt = at;
            }
        } else if (marked.indexIn(line) >= 0) {
            log.marked << marked.cap(1);
        } else if (line.contains("HistoryRecordManager::updatePrintContentListener:: recorded.")) {
            ++log.recordedLines;
            if (reportAt.isValid())
                log.windowMs << reportAt.msecsTo(at);
        }
    }
    return log;
}

QString shell(const QString& file, const QString& sql)
{
    QProcess p;
    p.start("sqlite3", {file, sql});
    if (!p.waitForFinished(10000))
        return "(sqlite3 did not finish)";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct KillRow {
    const char* name;
    int saveTime;         // HistoryRecord/recordSaveTime
    bool linkedCode;      // the code shows the text's serial and is recorded too
    const char* offsets;  // --offsets of the runs, null for none
    //! Contents recorded per mark.
    int perMark() const { return (linkedCode ? 2 : 1) * (offsets ? int(QString(offsets).count(';')) + 1 : 1); }
};
void PrintTo(const KillRow& row, std::ostream* os) { *os << row.name; }

class HistoryKill : public ::testing::TestWithParam<KillRow> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QFile::copy(examplePath("serial-plate.vxdoc"), doc()));
        QFile::setPermissions(doc(), QFile::ReadOwner | QFile::WriteOwner);
        QFile f(doc());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QJsonObject json = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QJsonArray entities = json["entities"].toArray();
        QJsonObject serial = entities[0].toObject();
        QJsonObject history = serial["history"].toObject();
        history["skipDuplicated"] = true;
        history["trySkipDuplicatedCount"] = 1000;
        history["outputPath"] = "kill.db3";
        serial["history"] = history;
        entities[0] = serial;
        if (GetParam().linkedCode) {
            QJsonObject code = entities[1].toObject();
            code["segments"] = QJsonArray{QJsonObject{{"type", "fixed"}, {"text", "SN"}},
                                          QJsonObject{{"type", "link"}, {"entity", serial["id"]}, {"from", 3}}};
            code["history"] = QJsonObject{{"enable", true}, {"duplicateCheck", true}, {"outputPath", "kill.db3"}};
            entities[1] = code;
        }
        json["entities"] = entities;
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(json).toJson());
        f.close();
        QSettings settings(home.filePath("settings.ini"), QSettings::IniFormat);
        settings.setValue("HistoryRecord/recordSaveTime", GetParam().saveTime);
        settings.sync();
    }
    QString doc() const { return home.filePath("doc.vxdoc"); }
    QString db() const { return home.filePath("historyrecord/kill.db3"); }
    QString logFile() const { return home.filePath("log/vxmark.log"); }

    QTemporaryDir home;
};

TEST_P(HistoryKill, KilledRunsKeepTheFileIntactAndNeverRepeatARecordedContent)
{
    const int trials = 12;
    const unsigned seed = 20261224u + unsigned(GetParam().saveTime);
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    QStringList everMarked; // every content a run marked, over all runs
    int windowKills = 0;    // the board had reported a mark whose record was not committed
    QList<qint64> windows;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const QStringList rowsAtStart = HistoryTest::contents(db());
        const QSet<QString> before(rowsAtStart.begin(), rowsAtStart.end());
        const int rowsBefore = rowsAtStart.size();
        QFile::remove(logFile());

        // Kill after a random number of marks (0: during the start), a
        // random fraction of a mark later.
        const int afterMarks = int(random() % 10);
        const int extraUs = int(random() % 8000);
        QProcess process;
        QStringList arguments{"--time-factor", "0.001", "mark", doc(), "--count", "0", "--start-mode", "2"};
        if (GetParam().offsets)
            arguments << "--offsets" << GetParam().offsets;
        VxmarkTest::startProgram(process, home.path(), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        // The log is written line by line (stdout is not, into a pipe).
        QElapsedTimer limit;
        limit.start();
        while (afterMarks > 0 && readLog(logFile()).marked.size() < afterMarks && process.state() == QProcess::Running
               && limit.elapsed() < 20000)
            process.waitForFinished(2);
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        QThread::usleep(static_cast<unsigned long>(extraUs));
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));

        // The file passes the integrity check of an independent reader.
        if (QFile::exists(db())) {
            EXPECT_EQ(shell(db(), "PRAGMA integrity_check"), "ok");
        }

        const TrialLog log = readLog(logFile());
        const QStringList rows = HistoryTest::contents(db());
        for (const QString& content : log.marked)
            EXPECT_FALSE(before.contains(content)) << "marked again what the history held at the start: "
                                                   << content.toStdString();
        QStringList marked = log.marked;
        if (GetParam().saveTime == 0) {
            // The mark the board finished before the host heard of it was
            // recorded before it was made: the last rows of this run.
            const int perMark = GetParam().perMark();
            if (log.boardMarks * perMark > marked.size() && rows.size() >= rowsBefore + perMark
                && !marked.contains(rows.last())) {
                marked << rows.mid(rows.size() - perMark);
            }
        } else {
            const int committed = rows.size() - rowsBefore;
            EXPECT_LE(committed, log.boardMarks * GetParam().perMark());
            if (log.boardMarks * GetParam().perMark() > committed)
                ++windowKills;
            windows += log.windowMs;
        }
        everMarked += marked;
    }

    QStringList repeated;
    QSet<QString> seen;
    for (const QString& c : everMarked) {
        if (seen.contains(c))
            repeated << c;
        seen.insert(c);
    }
    if (GetParam().saveTime == 0) {
        EXPECT_TRUE(repeated.isEmpty()) << repeated.join(", ").toStdString();
    }
    if (GetParam().saveTime == 1) {
        // A kill between a board report and its commit loses the mark's
        // records, but the journal holds the mark from the report on: the
        // next run never marks its contents again.
        EXPECT_TRUE(repeated.isEmpty()) << repeated.join(", ").toStdString();
        std::sort(windows.begin(), windows.end());
        const qint64 median = windows.isEmpty() ? -1 : windows.at(windows.size() / 2);
        const qint64 worst = windows.isEmpty() ? -1 : windows.last();
        RecordProperty("windowKills", windowKills);
        RecordProperty("repeats", int(repeated.size()));
        std::cout << GetParam().name << ": " << trials << " kills, " << windowKills
                  << " between a board report and its commit, " << repeated.size()
                  << " contents marked twice; report-to-commit window median " << median << " ms, worst " << worst
                  << " ms over " << windows.size() << " marks\n";
    }
    EXPECT_GT(everMarked.size(), trials) << "the runs marked too little to try anything";
}

INSTANTIATE_TEST_SUITE_P(SaveTimes, HistoryKill,
                         ::testing::Values(KillRow{"recordBeforeTheMark", 0, false, nullptr},
                                           KillRow{"recordAfterTheMark", 1, false, nullptr},
                                           KillRow{"linkedCodeOnATrayRecordedBeforeTheMark", 0, true, "0,0;30,30;30,-30"},
                                           KillRow{"linkedCodeOnATrayRecordedAfterTheMark", 1, true, "0,0;30,30;30,-30"}),
                         [](const ::testing::TestParamInfo<KillRow>& row) { return std::string(row.param.name); });

} // namespace
