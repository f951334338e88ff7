// The contents of one plate belong together: a code beside its serial text
// shows the same serial also when the history skips a recorded one, and a
// tray of parts (--offsets) gives every part a serial of its own, each
// recorded once, the next run continuing after the last.
#include "VxmarkProcess.h"

#include "../print/history/HistoryFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using VxmarkTest::ProgramRun;

// A serial text (10) recorded with duplicate check and skip, and a
// DataMatrix (11) below it whose segments the row gives.
QByteArray plate(const char* codeSegments, int current)
{
    return QStringLiteral(R"({"format": "vxdoc", "version": 1,
      "layers": [{"id": 1, "name": "L", "markParams": {"dotDiameter": 0.05}}],
      "entities": [
        {"kind": "text", "id": 10, "name": "serial", "layer": 1, "origin": [-45, 35], "height": 4,
         "segments": [{"type": "fixed", "text": "SN "}, {"type": "serial", "start": 1, "digits": 4, "current": %1}],
         "history": {"enable": true, "duplicateCheck": true, "skipDuplicated": true, "trySkipDuplicatedCount": 50,
                     "outputPath": "plate.db3"}},
        {"kind": "barcode", "id": 11, "name": "code", "layer": 1, "symbology": "datamatrix", "moduleSize": 0.5,
         "origin": [-45, 20], "segments": %2}
      ]})")
        .arg(current)
        .arg(QLatin1String(codeSegments))
        .toUtf8();
}

const char* kOwnSerial = R"([{"type": "fixed", "text": "SN "}, {"type": "serial", "start": 1, "digits": 4, "current": 10}])";
const char* kLinked = R"([{"type": "link", "entity": 10}])";
const char* kLinkedAndRecorded = R"([{"type": "fixed", "text": "C"}, {"type": "link", "entity": 10}],
         "history": {"enable": true, "duplicateCheck": true, "outputPath": "plate.db3"})";

struct PlateCase {
    const char* name;
    const char* codeSegments;
    int current;               // the serial's current value in the file
    QStringList recorded;      // in the history before the run
    QStringList arguments;     // after "mark DOC"
    int saveTime;              // HistoryRecord/recordSaveTime
    QStringList markLines;     // "mark N: ..." lines of the run, in order
    QStringList newRows;       // rows the run adds to the history, in order
    int currentAfter;          // the saved serial's current value
};

void PrintTo(const PlateCase& c, std::ostream* os) { *os << c.name; }

class PlateContent : public ::testing::TestWithParam<PlateCase> {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    QString doc() const { return home.filePath("plate.vxdoc"); }
    QString db() const { return home.filePath("historyrecord/plate.db3"); }
    QTemporaryDir home;
};

const PlateCase kPlates[] = {
    {"skipMovesTheCodesOwnSerialWithTheText", kOwnSerial, 10, {"SN 0010", "SN 0011", "SN 0014"},
     {"--count", "3", "--verify"}, 1,
     {"mark 1: SN 0012 | SN 0012", "mark 2: SN 0013 | SN 0013", "mark 3: SN 0015 | SN 0015"},
     {"SN 0012", "SN 0013", "SN 0015"}, 16},
    {"skipMovesALinkedCodeWithTheText", kLinked, 10, {"SN 0010", "SN 0011", "SN 0014"},
     {"--count", "3", "--verify"}, 1,
     {"mark 1: SN 0012 | SN 0012", "mark 2: SN 0013 | SN 0013", "mark 3: SN 0015 | SN 0015"},
     {"SN 0012", "SN 0013", "SN 0015"}, 16},
    {"offsetsGiveEveryPartItsOwnSerialRecordedAfterTheMark", kLinkedAndRecorded, 1, {},
     {"--count", "2", "--offsets", "0,0;30,0;60,0", "--verify"}, 1,
     {"mark 1: SN 0001 | CSN 0001 | SN 0002 | CSN 0002 | SN 0003 | CSN 0003",
      "mark 2: SN 0004 | CSN 0004 | SN 0005 | CSN 0005 | SN 0006 | CSN 0006"},
     {"SN 0001", "CSN 0001", "SN 0002", "CSN 0002", "SN 0003", "CSN 0003", "SN 0004", "CSN 0004", "SN 0005",
      "CSN 0005", "SN 0006", "CSN 0006"},
     7},
    {"offsetsGiveEveryPartItsOwnSerialRecordedBeforeTheMark", kLinkedAndRecorded, 1, {},
     {"--count", "2", "--offsets", "0,0;30,0;60,0"}, 0,
     {"mark 1: SN 0001 | CSN 0001 | SN 0002 | CSN 0002 | SN 0003 | CSN 0003",
      "mark 2: SN 0004 | CSN 0004 | SN 0005 | CSN 0005 | SN 0006 | CSN 0006"},
     {"SN 0001", "CSN 0001", "SN 0002", "CSN 0002", "SN 0003", "CSN 0003", "SN 0004", "CSN 0004", "SN 0005",
      "CSN 0005", "SN 0006", "CSN 0006"},
     7},
    {"offsetsContinueAfterTheLastPartOfTheRunBefore", kLinked, 7, {"SN 0001", "SN 0006"},
     {"--count", "1", "--offsets", "0,0;30,0"}, 1, {"mark 1: SN 0007 | SN 0007 | SN 0008 | SN 0008"},
     {"SN 0007", "SN 0008"}, 9},
};

QStringList markLines(const QString& out)
{
    QStringList lines;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("mark ")) && line.contains(QLatin1String(": "))
            && !line.contains(QLatin1String(": verified ")))
            lines << line.trimmed();
    return lines;
}

int savedCurrent(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QJsonArray entities = QJsonDocument::fromJson(f.readAll()).object().value("entities").toArray();
    return entities.at(0).toObject().value("segments").toArray().at(1).toObject().value("current").toInt(-1);
}

} // namespace

TEST_P(PlateContent, ContentsOfOnePartComeFromOneStepAndNoneIsMarkedTwice)
{
    const PlateCase& c = GetParam();
    {
        QFile f(doc());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plate(c.codeSegments, c.current));
    }
    QSettings settings(home.filePath("settings.ini"), QSettings::IniFormat);
    settings.setValue("HistoryRecord/recordSaveTime", c.saveTime);
    settings.sync();
    if (!c.recorded.isEmpty()) {
        ASSERT_TRUE(QDir(home.path()).mkpath("historyrecord"));
        HistoryTest::withFile(db(), [](QSqlDatabase& file) {
            QSqlQuery q(file);
            q.exec("CREATE TABLE markLog (id INTEGER PRIMARY KEY AUTOINCREMENT,type TEXT,name TEXT,content TEXT,date "
                   "Text,time Text)");
            q.exec("CREATE INDEX markLog_index ON markLog (id)");
            q.exec("CREATE INDEX content_index ON markLog (content)");
        });
        HistoryTest::fill(db(), c.recorded);
        ASSERT_EQ(HistoryTest::contents(db()), c.recorded);
    }

    const ProgramRun run =
        VxmarkTest::runProgram(home.path(), QStringList{"--time-factor", "0", "mark", doc()} + c.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(markLines(run.out), c.markLines) << run.out.toStdString();
    // Recorded before the mark, the contents of the mark after the last
    // are in the file too: what matters is that none is there twice.
    const QStringList rows = HistoryTest::contents(db());
    EXPECT_EQ(rows.mid(c.recorded.size(), c.newRows.size()), c.newRows);
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size()) << rows.join(", ").toStdString();
    EXPECT_EQ(savedCurrent(doc()), c.currentAfter);
}

INSTANTIATE_TEST_SUITE_P(Plates, PlateContent, ::testing::ValuesIn(kPlates),
                         [](const ::testing::TestParamInfo<PlateCase>& row) { return std::string(row.param.name); });

TEST(PlateOffsets, BadOffsetsAreRefusedNamingTheValue)
{
    QTemporaryDir home;
    const ProgramRun run = VxmarkTest::runProgram(home.path(), {"mark", "none.vxdoc", "--offsets", "0,0;30"});
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("--offsets wants X,Y pairs in mm")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("offset 2 is '30'")) << run.err.toStdString();
}

// A fixed text that is already recorded cannot be skipped: no step gives it
// another content. The skip gives up at once instead of stepping the whole
// plate its tries over, which used the other serials' values up (and held
// the board for as long).
TEST(PlateFixedDuplicate, GivesUpWithoutSteppingTheOtherSerials)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString doc = home.filePath("plate.vxdoc");
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"format": "vxdoc", "version": 1,
          "layers": [{"id": 1, "name": "L", "markParams": {"dotDiameter": 0.05}}],
          "entities": [
            {"kind": "text", "id": 10, "name": "serial", "layer": 1, "origin": [-45, 35], "height": 4,
             "segments": [{"type": "fixed", "text": "SN "}, {"type": "serial", "start": 1, "digits": 4, "current": 1}]},
            {"kind": "text", "id": 11, "name": "lot", "layer": 1, "origin": [-45, 20], "height": 4,
             "segments": [{"type": "fixed", "text": "LOT A"}],
             "history": {"enable": true, "duplicateCheck": true, "skipDuplicated": true,
                         "trySkipDuplicatedCount": 500, "outputPath": "plate.db3"}}
          ]})");
    }
    const ProgramRun first = VxmarkTest::runProgram(home.path(), {"--time-factor", "0", "mark", doc, "--count", "1"});
    EXPECT_EQ(markLines(first.out), QStringList{"mark 1: SN 0001 | LOT A"}) << first.out.toStdString();
    // The mark took one step; the refused check of the next content none.
    EXPECT_EQ(savedCurrent(doc), 2) << first.err.toStdString();
    const ProgramRun second = VxmarkTest::runProgram(home.path(), {"--time-factor", "0", "mark", doc, "--count", "1"});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(markLines(second.out).isEmpty()) << second.out.toStdString();
    EXPECT_EQ(savedCurrent(doc), 2) << second.err.toStdString();
    EXPECT_EQ(HistoryTest::contents(home.filePath("historyrecord/plate.db3")), QStringList{"LOT A"});
}
