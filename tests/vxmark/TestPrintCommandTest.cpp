// vxmark test-print, and the laser-ready output as vxmark shows it: run as a
// user runs the program, on the instant simulated board.
#include "VxmarkProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

namespace {

using VxmarkTest::ProgramRun;

// Runs test-print as a separate process in a fresh home and reads from its output how many
// documents the board marked, how many pieces it accepted and how the test ended. Settings, board
// and document files are written into the home first, since a run can only see what is there when
// it starts. Derived fixtures reuse this for documents with different start modes and for wrong
// command lines. The last test follows the laser-ready output through an ordinary mark run
// instead.
class TestPrintCommand : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    ProgramRun run(const QStringList& args) { return VxmarkTest::runProgram(home.path(), args); }

    // The QFile closes as it goes out of scope, so the bytes are on disk when this returns. A
    // failed open is a fatal failure, but ASSERT_TRUE leaves only this function and the calling
    // test goes on.
    void writeHomeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    //! The example plate with every layer closed: nothing to mark.
    QString closedPlate()
    {
        QFile in(VxmarkTest::examplePath("plate.vxdoc"));
        // EXPECT_TRUE, because a fatal assertion returns without a value and would not compile in
        // a function that returns a QString.
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QJsonObject json = QJsonDocument::fromJson(in.readAll()).object();
        QJsonArray layers = json.value(QStringLiteral("layers")).toArray();
        for (int i = 0; i < layers.size(); ++i) {
            QJsonObject layer = layers.at(i).toObject();
            layer.insert(QStringLiteral("closeMark"), true);
            // layer is a copy, so the closed layer has to be put back into the array, and the
            // array into the document after the loop.
            layers.replace(i, layer);
        }
        json.insert(QStringLiteral("layers"), layers);
        writeHomeFile(QStringLiteral("closed.vxdoc"), QJsonDocument(json).toJson());
        return home.filePath(QStringLiteral("closed.vxdoc"));
    }

    QTemporaryDir home;
};

// Only the option's name; each call adds the factor "0" as the next argument.
const QString kInstant = QStringLiteral("--time-factor");

TEST_F(TestPrintCommand, ADocumentIsMarkedOnce)
{
    const ProgramRun r = run({kInstant, "0", "test-print", VxmarkTest::examplePath("plate.vxdoc")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("board: 1 document marked, pieces accepted 1, refused 0")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("marking off"));
    EXPECT_TRUE(r.out.contains("result: marked once"));
}

// A test mark is made at once whatever start mode the document keeps for
// its runs; a mark the board does not report is never reported as made.
class TestPrintStartMode : public TestPrintCommand, public ::testing::WithParamInterface<std::pair<const char*, int>> {
};

TEST_P(TestPrintStartMode, TheDocumentIsMarkedOnceAtOnce)
{
    QFile in(VxmarkTest::examplePath("plate.vxdoc"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(in.readAll()).object();
    // A missing key gives an empty object here, so document, printMode and staticParams are made
    // where the example lacks them, and whatever else they hold is kept. The inserts below then go
    // from the innermost object outwards, because each of these is a copy.
    QJsonObject document = json.value(QStringLiteral("document")).toObject();
    QJsonObject mode = document.value(QStringLiteral("printMode")).toObject();
    QJsonObject staticParams = mode.value(QStringLiteral("staticParams")).toObject();
    staticParams.insert(QStringLiteral("mode"), GetParam().second);
    mode.insert(QStringLiteral("staticParams"), staticParams);
    document.insert(QStringLiteral("printMode"), mode);
    json.insert(QStringLiteral("document"), document);
    writeHomeFile(QStringLiteral("plate.vxdoc"), QJsonDocument(json).toJson());
    // A short limit, so that a test mark left waiting ends soon.
    writeHomeFile(QStringLiteral("settings.ini"), "[Print]\ntestPrintTimeLimit=3000\n");

    const ProgramRun r = run({kInstant, "0", "test-print", home.filePath(QStringLiteral("plate.vxdoc"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("board: 1 document marked")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("result: marked once")) << r.out.toStdString();
}

// The second of each pair is written to the document as staticParams.mode; the first only names
// the test.
INSTANTIATE_TEST_SUITE_P(TestPrint, TestPrintStartMode,
                         ::testing::Values(std::make_pair("onTrigger", 1), std::make_pair("continuous", 2),
                                           std::make_pair("boardRepeats", 4)),
                         [](const auto& row) { return std::string(row.param.first); });

// The run's test-print setting (counter reports ignored) has no say over a
// test mark, which counts the board's report itself.
TEST_F(TestPrintCommand, TheRunsTestPrintSettingDoesNotStopATestMark)
{
    writeHomeFile(QStringLiteral("settings.ini"), "[Print]\ntestPrint=true\n");
    const ProgramRun r = run({kInstant, "0", "test-print", VxmarkTest::examplePath("plate.vxdoc")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("board: 1 document marked"));
}

// The points are one argument, x,y pairs parted by spaces. It begins with a minus, so this also
// shows that "-10,-10 ..." is taken as the value of --path and not as another option.
TEST_F(TestPrintCommand, APathIsMarkedWithTheGivenSpeedAndPower)
{
    const ProgramRun r = run({kInstant, "0", "test-print", "--path", "-10,-10 10,-10 10,10", "--speed", "250",
                              "--power", "80"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("test print: path of 3 points, (-10, -10) .. (10, 10) mm, speed 250 mm/s, power 80 %"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("board: 1 document marked"));
}

TEST_F(TestPrintCommand, NothingToMarkIsARefusal)
{
    const ProgramRun r = run({kInstant, "0", "test-print", closedPlate()});
    // Exit code 1, not 2: the command line is right, and it is the document that is turned down.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("board: 0 documents marked, pieces accepted 0")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("result: refused"));
}

// err is a part of the message, searched for in stderr, so a row needs only the words that tell
// its error from others.
struct UsageRow {
    const char* name;
    QStringList args; //!< after "test-print"
    int exitCode;
    QString err;
};

class TestPrintUsage : public TestPrintCommand, public ::testing::WithParamInterface<UsageRow> {};

// No a.vxdoc is ever written, so its rows can get exit code 2 only if the options are judged
// before the document is opened. missing.vxdoc comes with a correct command line and so ends with
// 1. Points are counted from 1 in the messages: in "0,0 1;1" the bad one is point 2.
TEST_P(TestPrintUsage, AnswersWithMessageAndExitCode)
{
    const ProgramRun r = run(QStringList{"test-print"} + GetParam().args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_TRUE(r.err.contains(GetParam().err)) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("test print:")) << "nothing was sent";
}

INSTANTIATE_TEST_SUITE_P(
    Cli, TestPrintUsage,
    ::testing::Values(UsageRow{"nothingGiven", {}, 2, "missing DOC (or --path)"},
                      UsageRow{"documentAndPath", {"a.vxdoc", "--path", "0,0 1,1"}, 2, "either DOC or --path"},
                      UsageRow{"speedWithDocument", {"a.vxdoc", "--speed", "10"}, 2, "apply to --path only"},
                      UsageRow{"onePoint", {"--path", "0,0"}, 2, "at least two points"},
                      UsageRow{"badPoint", {"--path", "0,0 1;1"}, 2, "point 2 '1;1' is not x,y"},
                      UsageRow{"outsideTheField", {"--path", "0,0 50.5,0"}, 2, "point 2 (50.5, 0) lies outside"},
                      UsageRow{"powerTooHigh", {"--path", "0,0 1,1", "--power", "120"}, 2, "--power"},
                      UsageRow{"missingDocument", {"missing.vxdoc"}, 1, "missing.vxdoc"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TestPrintCommand, TheLaserReadyOutputIsShownAndFollowsARun)
{
    // The file stays in the home, so the mark run further down works with the same board settings
    // as the board command.
    writeHomeFile(QStringLiteral("board.json"), R"({"ioConfig": {"laserReady": {"port": 3}, "laserReadyIgnore": 8}})");
    const ProgramRun board = run({"board"});
    EXPECT_TRUE(board.out.contains("laser-ready output: port 3, ignore mask 8")) << board.out.toStdString();
    EXPECT_TRUE(board.out.contains("laser ready: off"));

    QFile::copy(VxmarkTest::examplePath("plate.vxdoc"), home.filePath(QStringLiteral("plate.vxdoc")));
    // The order of the switching is read from the log lines on stderr, so the run is given
    // --verbose.
    const ProgramRun r = run({kInstant, "0", "mark", home.filePath(QStringLiteral("plate.vxdoc")), "--count", "2",
                              "--verbose"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString on = QStringLiteral("SimBoard::outputLaserReady:: laser-ready output on.");
    const QString off = QStringLiteral("SimBoard::outputLaserReady:: laser-ready output off.");
    // Each search starts at the hit before it, so the three positions must come in the order on,
    // off, on. A search without a hit gives -1, and one that starts from -1 looks only from the
    // last character on; the later positions then become -1 too and their checks fail, instead of
    // matching an earlier line.
    const int readyBefore = r.err.indexOf(on);
    const int offWhileMarking = r.err.indexOf(off, readyBefore);
    const int readyAfter = r.err.indexOf(on, offWhileMarking);
    EXPECT_GE(readyBefore, 0) << "ready once the document is open:\n" << r.err.toStdString();
    EXPECT_GT(offWhileMarking, readyBefore) << "off while the run marks";
    EXPECT_GT(readyAfter, offWhileMarking) << "ready again after the run";
}

} // namespace
