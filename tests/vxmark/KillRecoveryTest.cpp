// vxmark mark killed with SIGKILL at random moments, again and again, on one
// document: no serial that a run reported as marked is marked by a later
// run, and each run starts at most one serial after the last one reported
// (the one mark in flight at the kill may be lost, never repeated).
#include "VxmarkProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <random>

namespace {

// One serial text; about 10 ms of simulated marking per mark at the time factor used.
const char* kSerialDoc = R"({"format": "vxdoc", "version": 1,
  "layers": [{"id": 1, "markParams": {"markingCount": 1, "markingSpeed": 1000, "power": 40}}],
  "entities": [{"kind": "text", "id": 2, "layer": 1, "height": 2,
                "segments": [{"type": "serial", "start": 1, "step": 1, "digits": 6}]}]})";

const int kKills = 20;

//! The serials of the "mark N: SERIAL" lines in out.
QList<int> reportedSerials(const QString& out)
{
    static const QRegularExpression line(QStringLiteral("^mark \\d+: (\\d{6})$"), QRegularExpression::MultilineOption);
    QList<int> serials;
    for (auto it = line.globalMatch(out); it.hasNext();)
        serials << it.next().captured(1).toInt();
    return serials;
}

//! Waits until at least `lines` mark lines arrived or the program ended; answers what was read.
QString readUntilMarks(QProcess& process, int lines, int timeoutMs)
{
    QString out;
    QElapsedTimer clock;
    clock.start();
    while (reportedSerials(out).size() < lines && process.state() != QProcess::NotRunning
           && clock.elapsed() < timeoutMs) {
        process.waitForReadyRead(50);
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    return out;
}

} // namespace

TEST(KillRecovery, NoReportedSerialIsMarkedAgainAfterAKill)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString doc = home.filePath(QStringLiteral("serial.vxdoc"));
    {
        QFile file(doc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kSerialDoc);
    }
    // A fixed seed: the same moments in every run of the test.
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> marksBeforeKill(0, 4);
    std::uniform_int_distribution<int> extraUs(0, 15000);

    QSet<int> marked;
    int lastReported = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        QProcess process;
        VxmarkTest::startProgram(process, home.path(),
                                 {QStringLiteral("mark"), doc, QStringLiteral("--count"), QStringLiteral("1000"),
                                  QStringLiteral("--time-factor"), QStringLiteral("0.2")});
        ASSERT_TRUE(process.waitForStarted(10000));
        QString out = readUntilMarks(process, marksBeforeKill(random), 30000);
        // The moment of the kill: a random time after the wanted lines (a
        // kill during start-up, between and during marks).
        QThread::usleep(static_cast<unsigned long>(extraUs(random)));
        ASSERT_EQ(process.state(), QProcess::Running) << out.toStdString();
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));
        out += QString::fromUtf8(process.readAllStandardOutput());

        const QList<int> serials = reportedSerials(out);
        if (!serials.isEmpty()) {
            // Continues from the last reported serial of an earlier run, at most one lost.
            EXPECT_GE(serials.first(), lastReported + 1) << out.toStdString();
            EXPECT_LE(serials.first(), lastReported + 2) << out.toStdString();
        }
        for (int serial : serials) {
            EXPECT_FALSE(marked.contains(serial)) << "serial " << serial << " marked twice\n" << out.toStdString();
            marked.insert(serial);
            lastReported = serial;
        }
    }

    // A clean run afterwards continues and its save removes the journal.
    const VxmarkTest::ProgramRun last = VxmarkTest::runProgram(
        home.path(), {QStringLiteral("mark"), doc, QStringLiteral("--count"), QStringLiteral("2"),
                      QStringLiteral("--time-factor"), QStringLiteral("0")});
    ASSERT_EQ(last.exitCode, 0) << last.err.toStdString();
    const QList<int> serials = reportedSerials(last.out);
    ASSERT_EQ(serials.size(), 2) << last.out.toStdString();
    EXPECT_GE(serials.first(), lastReported + 1);
    EXPECT_LE(serials.first(), lastReported + 2);
    EXPECT_FALSE(marked.contains(serials.first()));
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".progress")));
    EXPECT_GT(marked.size(), kKills); // the kills fell among marks, not only before them
}
