// vxmark mark killed with SIGKILL at random moments, again and again, on one
// document: no serial that a run reported as marked is marked by a later
// run, and each run starts at most one mark after the last one reported
// (the one mark in flight at the kill may be lost, never repeated). Also
// with a code showing the serial and a tray of parts, each with its own.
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

// The same serial and a DataMatrix showing it, "C" before it.
const char* kLinkedDoc = R"({"format": "vxdoc", "version": 1,
  "layers": [{"id": 1, "markParams": {"markingCount": 1, "markingSpeed": 1000, "power": 40}}],
  "entities": [{"kind": "text", "id": 2, "layer": 1, "height": 2,
                "segments": [{"type": "serial", "start": 1, "step": 1, "digits": 6}]},
               {"kind": "barcode", "id": 3, "layer": 1, "symbology": "datamatrix", "origin": [0, 5],
                "segments": [{"type": "fixed", "text": "C"}, {"type": "link", "entity": 2}]}]})";

const int kKills = 20;

struct KillCase {
    const char* name;
    const char* document;
    QStringList arguments; // added to the mark command
    int parts;             // parts per mark
    int contentsPerPart;   // contents shown per part
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const KillCase kCases[] = {
    {"oneSerial", kSerialDoc, {}, 1, 1},
    {"linkedCodeOnThreeParts", kLinkedDoc, {QStringLiteral("--offsets"), QStringLiteral("0,0;10,0;20,0")}, 3, 2},
};

//! The contents of the "mark N: A | B ..." lines in out, line by line.
QList<QStringList> reportedMarks(const QString& out)
{
    static const QRegularExpression line(QStringLiteral("^mark \\d+: (C?\\d{6}( \\| C?\\d{6})*)$"),
                                         QRegularExpression::MultilineOption);
    QList<QStringList> marks;
    for (auto it = line.globalMatch(out); it.hasNext();)
        marks << it.next().captured(1).split(QStringLiteral(" | "));
    return marks;
}

//! The serials of the "mark N: SERIAL" lines in out (the first of each part).
QList<int> reportedSerials(const QString& out, int contentsPerPart = 1)
{
    QList<int> serials;
    for (const QStringList& mark : reportedMarks(out))
        for (int i = 0; i < mark.size(); i += contentsPerPart)
            serials << mark.at(i).toInt();
    return serials;
}

//! Waits until at least `lines` mark lines arrived or the program ended; answers what was read.
QString readUntilMarks(QProcess& process, int lines, int timeoutMs)
{
    QString out;
    QElapsedTimer clock;
    clock.start();
    while (reportedMarks(out).size() < lines && process.state() != QProcess::NotRunning
           && clock.elapsed() < timeoutMs) {
        process.waitForReadyRead(50);
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    return out;
}

} // namespace

class KillRecovery : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillRecovery, NoReportedSerialIsMarkedAgainAfterAKill)
{
    const KillCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString doc = home.filePath(QStringLiteral("serial.vxdoc"));
    {
        QFile file(doc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.document);
    }
    // A fixed seed: the same moments in every run of the test.
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> marksBeforeKill(0, 4);
    std::uniform_int_distribution<int> extraUs(0, 15000);

    QSet<int> marked;
    QSet<QString> contents; // every content shown, over all runs
    int lastReported = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        QProcess process;
        VxmarkTest::startProgram(process, home.path(),
                                 QStringList{QStringLiteral("mark"), doc, QStringLiteral("--count"),
                                             QStringLiteral("1000"), QStringLiteral("--time-factor"),
                                             QStringLiteral("0.2")}
                                     + c.arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        QString out = readUntilMarks(process, marksBeforeKill(random), 30000);
        // The moment of the kill: a random time after the wanted lines (a
        // kill during start-up, between and during marks).
        QThread::usleep(static_cast<unsigned long>(extraUs(random)));
        ASSERT_EQ(process.state(), QProcess::Running) << out.toStdString();
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));
        out += QString::fromUtf8(process.readAllStandardOutput());

        const QList<int> serials = reportedSerials(out, c.contentsPerPart);
        if (!serials.isEmpty()) {
            // Continues from the last reported serial of an earlier run, at most one mark lost.
            EXPECT_GE(serials.first(), lastReported + 1) << out.toStdString();
            EXPECT_LE(serials.first(), lastReported + 1 + c.parts) << out.toStdString();
        }
        for (const QStringList& mark : reportedMarks(out)) {
            EXPECT_EQ(mark.size(), c.parts * c.contentsPerPart) << out.toStdString();
            for (int i = 0; i < mark.size(); ++i) {
                // A part's code shows the part's own serial.
                if (i % c.contentsPerPart != 0) {
                    EXPECT_EQ(mark.at(i), QStringLiteral("C") + mark.at(i - i % c.contentsPerPart));
                }
                EXPECT_FALSE(contents.contains(mark.at(i))) << mark.at(i).toStdString() << " marked twice";
                contents.insert(mark.at(i));
            }
        }
        for (int serial : serials) {
            EXPECT_FALSE(marked.contains(serial)) << "serial " << serial << " marked twice\n" << out.toStdString();
            marked.insert(serial);
            lastReported = serial;
        }
    }

    // A clean run afterwards continues and its save removes the journal.
    const VxmarkTest::ProgramRun last = VxmarkTest::runProgram(
        home.path(), QStringList{QStringLiteral("mark"), doc, QStringLiteral("--count"), QStringLiteral("2"),
                                 QStringLiteral("--time-factor"), QStringLiteral("0")}
                         + c.arguments);
    ASSERT_EQ(last.exitCode, 0) << last.err.toStdString();
    const QList<int> serials = reportedSerials(last.out, c.contentsPerPart);
    ASSERT_EQ(serials.size(), 2 * c.parts) << last.out.toStdString();
    EXPECT_GE(serials.first(), lastReported + 1);
    EXPECT_LE(serials.first(), lastReported + 1 + c.parts);
    EXPECT_FALSE(marked.contains(serials.first()));
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".progress")));
    EXPECT_GT(marked.size(), kKills); // the kills fell among marks, not only before them
}

INSTANTIATE_TEST_SUITE_P(Documents, KillRecovery, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KillCase>& row) { return std::string(row.param.name); });
