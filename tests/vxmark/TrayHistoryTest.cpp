// A tray of parts (--offsets) is checked part by part: a content the history
// holds for any part of a mark is refused or skipped as it is for the first,
// a skip moves every part of the plate and is checked again, and two parts
// of one mark never share a recorded content.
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

// Each row of a table is one mark run on a document with a recorded text and a DataMatrix beside
// it, against a history filled beforehand. The test writes the document, the settings and the
// history file into a home of its own, starts the program, and then compares exit code, mark
// lines, message and history rows with the table. The segment lists are JSON that goes into the
// document unchanged. Small helpers build the expected lines and rows from serial numbers, so a
// row needs to state little more than the number a plate starts at.
const char* kSerial = R"([{"type": "fixed", "text": "SN "}, {"type": "serial", "start": 1, "digits": 4}])";
const char* kFixed = R"([{"type": "fixed", "text": "LOT 5"}])";
// 1, 2, 1, 2, ...: three parts always repeat the first.
const char* kShortSerial =
    R"([{"type": "fixed", "text": "SN "}, {"type": "serial", "start": 1, "end": 2, "resetAtEnd": true, "digits": 4}])";
// 10 is the id of the text in trayDocument, so the code takes its content from the text. With
// kSerial in both, the code has a serial of its own, which must move along when the text skips.
const char* kLinked = R"([{"type": "link", "entity": 10}])";
// Three x,y offsets; plateLine writes its lines for exactly this number of parts.
const char* kThreeParts = "0,0;30,0;60,0";

struct TrayCase {
    const char* name;
    const char* textSegments;  // the recorded text (10)
    const char* codeSegments;  // the DataMatrix beside it (11), not recorded
    bool skip;                 // skipDuplicated of the text
    int tries;                 // trySkipDuplicatedCount of the text
    QStringList recorded;      // in the history before the run
    QStringList arguments;     // after "mark DOC"
    // 0 in the two rows named for recording before the mark, 1 in all others.
    int saveTime;              // HistoryRecord/recordSaveTime
    int exitCode;
    QStringList markLines;     // "mark N: ..." lines of the run, in order
    QStringList newRows;       // rows the run adds to the history, in order
    const char* message;       // a line of the run's output, or null
    // False only in the two rows that pass --allow-duplicates and so do write a content twice.
    bool uniqueRows;           // no content is in the history twice afterwards
};

void PrintTo(const TrayCase& c, std::ostream* os) { *os << c.name; }

QStringList tray(int count, const char* offsets = kThreeParts)
{
    return {"--count", QString::number(count), "--offsets", QLatin1String(offsets)};
}

// Padded with zeros to four places like the "digits": 4 of the serials: part(2) is "SN 0002".
QString part(int n) { return QStringLiteral("SN %1").arg(n, 4, 10, QLatin1Char('0')); }

//! The line of one mark of three parts whose text and code show n, n+1, n+2.
QString plateLine(int mark, int n)
{
    // arg replaces every place with the same number, so each part appears twice, once for the text
    // and once for the code. plateLine(1, 3) reads "mark 1: SN 0003 | SN 0003 | SN 0004 | SN 0004
    // | SN 0005 | SN 0005".
    return QStringLiteral("mark %1: %2 | %2 | %3 | %3 | %4 | %4").arg(mark).arg(part(n), part(n + 1), part(n + 2));
}

// count is a number of parts, not the last one: parts(6, 3) is SN 0006 to SN 0008.
QStringList parts(int first, int count)
{
    QStringList out;
    for (int n = first; n < first + count; ++n)
        out << part(n);
    return out;
}

// A skipped plate starts again just after the recorded part. With 5 recorded, mark 2 would be 4 to
// 6 and becomes 6 to 8, so 4 is never marked. With 3 and 5 recorded, 1 to 3 becomes 4 to 6, which
// meets 5 and becomes 6 to 8. With 2, 4, 6 and 8 recorded and three tries, the plates after 1 to 3
// are 3 to 5, 5 to 7 and 7 to 9; the last still meets SN 0008 and the run ends with 1.
const TrayCase kTrays[] = {
    {"secondPartOfTheFirstMarkRecordedIsSkipped", kSerial, kSerial, true, 20, {part(2)}, tray(1), 1, 0,
     {plateLine(1, 3)}, parts(3, 3), "skipped 'SN 0002' of entity 'serial'", true},
    {"thirdPartOfTheFirstMarkRecordedIsSkipped", kSerial, kSerial, true, 20, {part(3)}, tray(1), 1, 0,
     {plateLine(1, 4)}, parts(4, 3), "skipped 'SN 0003' of entity 'serial'", true},
    {"secondPartOfALaterMarkRecordedIsSkipped", kSerial, kSerial, true, 20, {part(5)}, tray(2), 1, 0,
     {plateLine(1, 1), plateLine(2, 6)}, parts(1, 3) + parts(6, 3), "skipped 'SN 0005' of entity 'serial'", true},
    {"thirdPartOfALaterMarkRecordedIsSkipped", kSerial, kSerial, true, 20, {part(6)}, tray(2), 1, 0,
     {plateLine(1, 1), plateLine(2, 7)}, parts(1, 3) + parts(7, 3), "skipped 'SN 0006' of entity 'serial'", true},
    {"thirdPartOfALaterMarkRecordedBeforeTheMarkIsSkipped", kSerial, kSerial, true, 20, {part(6)}, tray(2), 0, 0,
     {plateLine(1, 1), plateLine(2, 7)}, parts(1, 3) + parts(7, 3), "skipped 'SN 0006' of entity 'serial'", true},
    {"aSkipOntoAnotherRecordedPartSkipsAgain", kSerial, kSerial, true, 20, {part(3), part(5)}, tray(1), 1, 0,
     {plateLine(1, 6)}, parts(6, 3), "skipped 'SN 0003' of entity 'serial'", true},
    {"aLinkedCodeFollowsEverySkippedPart", kSerial, kLinked, true, 20, {part(2)}, tray(1), 1, 0,
     {plateLine(1, 3)}, parts(3, 3), nullptr, true},
    {"skipsEndAfterTheTriesAllowed", kSerial, kSerial, true, 3, {part(2), part(4), part(6), part(8)}, tray(1), 1, 1,
     {}, {}, "the last one tried, 'SN 0008', is there", true},
    {"secondPartOfTheFirstMarkRecordedIsRefused", kSerial, kSerial, false, 0, {part(2)}, tray(1), 1, 1, {}, {},
     "'SN 0002' of entity 'serial' is already in", true},
    {"thirdPartOfALaterMarkRecordedIsRefusedAfterTheFirst", kSerial, kSerial, false, 0, {part(6)}, tray(2), 1, 1,
     {plateLine(1, 1)}, parts(1, 3), "'SN 0006' of entity 'serial' is already in", true},
    {"thirdPartOfALaterMarkRecordedBeforeTheMarkIsRefused", kSerial, kSerial, false, 0, {part(6)}, tray(2), 0, 1,
     {plateLine(1, 1)}, parts(1, 3), "'SN 0006' of entity 'serial' is already in", true},
    {"secondPartRecordedIsMarkedWhenDuplicatesAreAllowed", kSerial, kSerial, false, 0, {part(2)},
     tray(1) + QStringList{"--allow-duplicates"}, 1, 0, {plateLine(1, 1)}, parts(1, 3),
     "'SN 0002' of entity 'serial' is already in", false},
    {"aFixedTextOnTwoPartsIsRefused", kFixed, kLinked, false, 0, {}, tray(1, "0,0;30,0"), 1, 1, {}, {},
     "'LOT 5' of entity 'serial'", true},
    {"aFixedTextOnTwoPartsCannotBeSkipped", kFixed, kLinked, true, 5, {}, tray(1, "0,0;30,0"), 1, 1, {}, {},
     "the last one tried, 'LOT 5'", true},
    {"aSerialThatRepeatsWithinTheTrayIsRefused", kShortSerial, kLinked, false, 0, {}, tray(1), 1, 1, {}, {},
     "'SN 0001' of entity 'serial'", true},
    {"aFixedTextOnTwoPartsIsNamedAsSharedNotAsRecorded", kFixed, kLinked, false, 0, {}, tray(1, "0,0;30,0"), 1, 1, {},
     {}, "'LOT 5' of entity 'serial' goes to parts 1 and 2 of one mark; refused", true},
    {"aSkipOfAFixedTextOnTwoPartsNamesTheParts", kFixed, kLinked, true, 5, {}, tray(1, "0,0;30,0"), 1, 1, {}, {},
     "the last one tried, 'LOT 5', goes to parts 1 and 2 of one mark; refused", true},
    {"aSerialThatRepeatsWithinTheTrayNamesItsParts", kShortSerial, kLinked, false, 0, {}, tray(1), 1, 1, {}, {},
     "'SN 0001' of entity 'serial' goes to parts 1 and 3 of one mark; refused", true},
    {"aFixedTextOnTwoPartsIsMarkedWhenDuplicatesAreAllowed", kFixed, kLinked, false, 0, {},
     tray(1, "0,0;30,0") + QStringList{"--allow-duplicates"}, 1, 0, {"mark 1: LOT 5 | LOT 5 | LOT 5 | LOT 5"},
     {"LOT 5", "LOT 5"}, "marked again (--allow-duplicates)", false},
};

class TrayHistory : public ::testing::TestWithParam<TrayCase> {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    QString doc() const { return home.filePath("tray.vxdoc"); }
    // Must agree with the "outputPath" in trayDocument; otherwise the rows filled in beforehand
    // would not be in the file the run checks.
    QString db() const { return home.filePath("historyrecord/tray.db3"); }
    QTemporaryDir home;
};

QByteArray trayDocument(const TrayCase& c)
{
    // arg fills the lowest number still open, so the calls must keep this order: the two strings
    // take %1 and %2, the tries %3 and the code's segments %4. A text segment list with a place
    // such as %3 of its own would upset the later calls.
    return QStringLiteral(R"({"format": "vxdoc", "version": 1,
      "layers": [{"id": 1, "name": "L", "markParams": {"dotDiameter": 0.05}}],
      "entities": [
        {"kind": "text", "id": 10, "name": "serial", "layer": 1, "origin": [-45, 35], "height": 4, "segments": %1,
         "history": {"enable": true, "duplicateCheck": true, "skipDuplicated": %2, "trySkipDuplicatedCount": %3,
                     "outputPath": "tray.db3"}},
        {"kind": "barcode", "id": 11, "name": "code", "layer": 1, "symbology": "datamatrix", "moduleSize": 0.5,
         "origin": [-45, 20], "segments": %4}
      ]})")
        .arg(QLatin1String(c.textSegments), QLatin1String(c.skip ? "true" : "false"))
        .arg(c.tries)
        .arg(QLatin1String(c.codeSegments))
        .toUtf8();
}

// Lines such as "mark 1: verified ..." begin in the same way but carry no contents, so they are
// left out.
QStringList markLines(const QString& out)
{
    QStringList lines;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("mark ")) && line.contains(QLatin1String(": "))
            && !line.contains(QLatin1String(": verified ")))
            lines << line.trimmed();
    return lines;
}

} // namespace

TEST_P(TrayHistory, EveryPartIsCheckedAgainstTheHistoryAndTheOtherParts)
{
    const TrayCase& c = GetParam();
    {
        // The block closes the file, so the document is complete on disk before the program opens
        // it.
        QFile f(doc());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(trayDocument(c));
    }
    QSettings settings(home.filePath("settings.ini"), QSettings::IniFormat);
    settings.setValue("HistoryRecord/recordSaveTime", c.saveTime);
    // Writes the value out now; left to itself, QSettings might do so only after the run had read
    // the file.
    settings.sync();
    // Opening a database can create its file but not the folder around it.
    ASSERT_TRUE(QDir(home.path()).mkpath("historyrecord"));
    HistoryTest::withFile(db(), [](QSqlDatabase& file) {
        QSqlQuery q(file);
        q.exec("CREATE TABLE markLog (id INTEGER PRIMARY KEY AUTOINCREMENT,type TEXT,name TEXT,content TEXT,date "
               "Text,time Text)");
        q.exec("CREATE INDEX markLog_index ON markLog (id)");
        q.exec("CREATE INDEX content_index ON markLog (content)");
    });
    HistoryTest::fill(db(), c.recorded);
    // The checks after the run count from the end of these rows, so a history that was not filled
    // as planned stops the test here.
    ASSERT_EQ(HistoryTest::contents(db()), c.recorded);

    const ProgramRun run =
        VxmarkTest::runProgram(home.path(), QStringList{"--time-factor", "0", "mark", doc()} + c.arguments);
    // Skips, refusals and mark lines may go to different streams, so both are joined for the
    // failure text, and the message is looked for in both.
    const std::string output = run.out.toStdString() + run.err.toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << output;
    EXPECT_EQ(markLines(run.out), c.markLines) << output;
    if (c.message) {
        EXPECT_TRUE((run.out + run.err).contains(QLatin1String(c.message))) << output;
    }
    // Recorded before the mark, the contents of the mark after the last are
    // in the file too: what matters is that none is there twice.
    const QStringList rows = HistoryTest::contents(db());
    // Passes over the rows recorded beforehand and takes as many as newRows has: with one recorded
    // and three new, rows 2 to 4. With newRows empty this compares nothing, which is why a run
    // refused at its start gets the stricter check below.
    EXPECT_EQ(rows.mid(c.recorded.size(), c.newRows.size()), c.newRows) << output;
    if (c.exitCode != 0 && c.markLines.isEmpty()) {
        EXPECT_EQ(rows, c.recorded) << "a run refused at its start recorded something";
    }
    if (c.uniqueRows) {
        // The set drops repeats, so the sizes are equal only if no content is there twice.
        EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size()) << rows.join(", ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Trays, TrayHistory, ::testing::ValuesIn(kTrays),
                         [](const ::testing::TestParamInfo<TrayCase>& row) { return std::string(row.param.name); });
