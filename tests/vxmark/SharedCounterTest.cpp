// A serial with a shared counter on one station: its values come from the
// counter in the entity's history file, run after run, one per part of a
// tray, and the counter's end and a missing history are refused.
#include "VxmarkProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using VxmarkTest::ProgramRun;

// Writes a document with one text, a fixed "SN " followed by a serial drawn from a named counter,
// and marks it in one program run after another. The runs of a case share a home, so the counter
// passes from run to run through the history file there, and the marks each run prints are
// compared with its own list. A separate test edits an example document to use a counter and
// follows the next value through the output of inspect and history info.
struct CounterRun
{
    QStringList arguments; //!< after "mark DOC"
    QStringList marks;     //!< its "mark N: ..." contents, in order
};

// lastExit and message are held against the last run only; the runs before it are judged by their
// marks.
struct CounterCase
{
    const char* name;
    QJsonObject serial;   //!< the serial segment
    bool records;         //!< the entity records its history
    QList<CounterRun> runs;
    int lastExit;         //!< exit code of the last run
    const char* message;  //!< in the last run's stderr, or null
};

// googletest finds this by the argument's namespace and shows the case's name in its output
// instead of the bytes of the struct.
void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

// insert replaces a value already there, so extra wins over the defaults: {"start": 10, "step": 5}
// keeps the 3 digits and the counter "line" but gives 010, 015, 020.
QJsonObject serial(QJsonObject extra = {})
{
    QJsonObject s{{"type", "serial"}, {"start", 1}, {"digits", 3}, {"counter", "line"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        s.insert(it.key(), it.value());
    return s;
}

QStringList count(int n) { return {"--count", QString::number(n)}; }

// Two marks of two parts take four values, 001 to 004, so the run after them begins at 005. With
// end 2 a tray of three parts would need 1 to 3 and is refused whole: no mark line appears,
// although two values are still left. The case that starts again at its end prints 001 twice and
// therefore passes --allow-duplicates, as the text has duplicateCheck on.
const CounterCase kCases[] = {
    {"RunsContinueTheCounter", serial(), true,
     {{count(2), {"SN 001", "SN 002"}}, {count(3), {"SN 003", "SN 004", "SN 005"}}}, 0, nullptr},
    {"EachPartOfATrayTakesAValue", serial(), true,
     {{count(2) + QStringList{"--offsets", "0,0;30,0"}, {"SN 001 | SN 002", "SN 003 | SN 004"}},
      {count(1), {"SN 005"}}}, 0, nullptr},
    {"ByItsStepFromItsStart", serial({{"start", 10}, {"step", 5}}), true,
     {{count(3), {"SN 010", "SN 015", "SN 020"}}}, 0, nullptr},
    {"StartsAgainAtItsEnd", serial({{"end", 2}, {"resetAtEnd", true}}), true,
     {{count(3) + QStringList{"--allow-duplicates"}, {"SN 001", "SN 002", "SN 001"}}}, 0, nullptr},
    {"ATrayPastItsEndIsRefusedBeforeTheMark", serial({{"end", 2}}), true,
     {{count(1) + QStringList{"--offsets", "0,0;30,0;60,0"}, {}}}, 1,
     "counter 'line' has passed its end 2 (values 1 to 3) (code 9)"},
    {"NeedsTheEntitysHistory", serial(), false, {{count(1), {}}}, 1,
     "counter 'line' lives in the entity's history, and the entity records none (code 9)"},
};

class SharedCounter : public ::testing::TestWithParam<CounterCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        const CounterCase& c = GetParam();
        QJsonObject text{{"kind", "text"}, {"id", 10}, {"name", "serial"}, {"layer", 1},
                         {"segments", QJsonArray{QJsonObject{{"type", "fixed"}, {"text", "SN "}}, c.serial}},
                         {"fontType", "hershey"}, {"font", "futural"}, {"height", 2.0}, {"origin", QJsonArray{0, 0}}};
        // Without records the whole history object is left out, which leaves the counter no file
        // to live in.
        if (c.records)
            text.insert("history", QJsonObject{{"enable", true}, {"duplicateCheck", true}, {"outputPath", "line.db3"}});
        const QJsonObject layer{{"id", 1}, {"name", "text"},
                                {"markParams", QJsonObject{{"markingCount", 1}, {"markingSpeed", 2000}, {"power", 40},
                                                           {"frequency", 30}, {"pulseWidth", 10}}}};
        QFile f(doc());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"format", "vxdoc"}, {"version", 1}, {"layers", QJsonArray{layer}},
                                          {"entities", QJsonArray{text}}})
                    .toJson());
    }
    QString doc() const { return home.filePath("doc.vxdoc"); }

    QTemporaryDir home;
};

TEST_P(SharedCounter, GivesTheSerialItsValues)
{
    const CounterCase& c = GetParam();
    // MultilineOption lets ^ and $ match at every line of the output instead of only at its ends.
    // The capture is what follows the number: "mark 2: SN 002" gives "SN 002".
    static const QRegularExpression markLine(QStringLiteral("^mark \\d+: (.*)$"), QRegularExpression::MultilineOption);
    ProgramRun last;
    for (const CounterRun& r : c.runs) {
        // Home and document stay the same for all runs of the case; a new home would start the
        // counter afresh.
        last = VxmarkTest::runProgram(home.path(), QStringList{"--time-factor", "0", "mark", doc()} + r.arguments);
        QStringList marks;
        for (auto it = markLine.globalMatch(last.out); it.hasNext();)
            marks.append(it.next().captured(1));
        EXPECT_EQ(marks, r.marks) << last.err.toStdString();
    }
    EXPECT_EQ(last.exitCode, c.lastExit) << last.err.toStdString();
    if (c.message) {
        EXPECT_TRUE(last.err.contains(QLatin1String(c.message))) << last.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, SharedCounter, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CounterCase>& row) { return std::string(row.param.name); });

TEST(SharedCounterShown, InspectAndHistoryInfoShowTheNextValue)
{
    QTemporaryDir home;
    const QString doc = home.filePath("doc.vxdoc");
    QFile::copy(VxmarkTest::examplePath("serial-plate.vxdoc"), doc);
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QJsonArray entities = json["entities"].toArray();
    QJsonObject text = entities[0].toObject();
    QJsonArray segments = text["segments"].toArray();
    QJsonObject s = segments[1].toObject();
    s["counter"] = "plates";
    // toObject and toArray hand out copies, so each changed level has to be put back into the one
    // above it, from the segment up to the document.
    segments[1] = s;
    text["segments"] = segments;
    entities[0] = text;
    json["entities"] = entities;
    // A copied file takes over the permissions of its source, which may be read-only, so writing
    // is allowed before the file is opened for it.
    QFile::setPermissions(doc, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(json).toJson());
    // Closed here so that the new text is on disk before inspect reads it; f itself lives until
    // the end of the test.
    f.close();

    const ProgramRun before = VxmarkTest::runProgram(home.path(), {"inspect", doc});
    EXPECT_TRUE(before.out.contains("counter plates (entity 'serial'): not drawn yet, starts at 1 in ")) << before.out.toStdString();
    // Four marks from start 1 take the values 1 to 4, hence the "next 5" expected below.
    ASSERT_EQ(VxmarkTest::runProgram(home.path(), {"--time-factor", "0", "mark", doc, "--count", "4"}).exitCode, 0);
    const ProgramRun after = VxmarkTest::runProgram(home.path(), {"inspect", doc});
    EXPECT_TRUE(after.out.contains("counter plates (entity 'serial'): next 5 in " +
                                   QDir(home.path()).filePath("historyrecord/serial-plate.db3")))
        << after.out.toStdString();
    const ProgramRun info = VxmarkTest::runProgram(home.path(), {"history", "info", "serial-plate.db3"});
    // The line break belongs to the expected text: without it "next 50" would match as well.
    EXPECT_TRUE(info.out.contains("counter plates: next 5\n")) << info.out.toStdString();
}

} // namespace
