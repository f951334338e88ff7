// Test printing: a document or a path marked once outside a run. Refusals on
// the recording board (each step, busy states, the notification switch
// restored), the time limit with a board that never reports, and real marks
// on the instant simulated board.
#include "DocBuilder.h"
#include "EventLoop.h"
#include "PrintFixture.h"

#include "core/DPIPathHandler.h"
#include "core/PathVariant.h"
#include "core/Settings.h"
#include "laser/CmdRequestPrintResultWin.h"
#include "laser/MarkParams.h"
#include "laser/sim/SimBoard.h"
#include "print/terminal/FlatPieceEncoder.h"

#include <QTimer>
#include <functional>
#include <utility>

namespace {

using Print::PrintTerminal;

// Runs the terminal's printTestDocument and printTestPath against two boards and checks both the
// answer and what the board saw. The fixtures build on each other: TestPrint sets a short time
// limit for the recording board, TestPrintOnSimBoard puts a simulated board in its place and
// lengthens the limit, and TestPrintStartMode runs that setup over a table of start modes. A test
// prepares a square document or path, makes the call, which returns only after its wait has ended,
// and then reads the recorded commands or the simulator's statistics. The limit lives in the
// shared settings, so the value written last before the call is the one that counts.
Core::PathVariant squarePath()
{
    Core::PathVariant path;
    path.addRect(QRectF(0, 0, 10, 10), true);
    return path;
}

// Reads the switch on the shared requester instance. A missing instance counts as not ignored, so
// a true answer also proves that the instance exists.
bool notifyIgnored()
{
    Laser::CmdRequestPrintResultWin* requester = Laser::CmdRequestPrintResultWin::instance();
    return requester && requester->isNotifyIgnored();
}

class TestPrint : public TestSupport::PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // The recording board never reports a mark: keep the wait short.
        Core::Settings::instance()->setValue("Print/testPrintTimeLimit", 200);
    }

public: // reachable from table rows
    // Adds the document to the application, which is what startPrint works from, so a caller that
    // only needs a run may drop the returned pointer. With markOff the only layer, L0, is excluded
    // from marking and nothing is left to print.
    Doc::Document* activateSquare(bool markOff = false)
    {
        TestSupport::DocBuilder builder;
        builder.addLayer(QStringLiteral("L0"), markOff);
        builder.addSquare(0, 0, 10);
        return App::Application::instance().addDocument(builder.take());
    }
};

struct RefusalRow {
    const char* name;
    // Takes the fixture as an argument because the rows are built before any test object exists.
    std::function<bool(TestPrint&)> run; //!< arranges and runs the test print
    // Compared as a whole and in order, so a command too many fails the row just as a missing one
    // does.
    QStringList commands;                //!< what reached the board
};

class TestPrintRefusal : public TestPrint, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(TestPrintRefusal, AnswersFalseAtTheRefusedStep)
{
    // The row has to run first: the checks below look at what it left on the board, in the
    // requester and in the terminal.
    EXPECT_FALSE(GetParam().run(*this));
    EXPECT_EQ(board.commandNames(), GetParam().commands);
    EXPECT_FALSE(notifyIgnored()) << "result notifications are restored";
    EXPECT_EQ(terminal()->printStatus(), Print::PrintStatus::Idle);
}

// Has to stay above kUpToSend, which is initialised from it at program start; objects in one file
// are initialised in the order they are defined.
const QStringList kCountMode{"executeSetPrintCount", "executeSetPrintMode"};
const QStringList kUpToSend = kCountMode + QStringList{"executeSendDocument"};

// A refused command is still recorded, so a row that refuses one expects it as the last entry:
// with the mode refused, count and mode are listed but no send.
INSTANTIATE_TEST_SUITE_P(
    Steps, TestPrintRefusal,
    ::testing::Values(
        RefusalRow{"nullDocument", [](TestPrint& fixture) { return fixture.terminal()->printTestDocument(nullptr); }, {}},
        // Count and mode were sent before the empty print document was seen.
        RefusalRow{"documentMarkedOff",
                   [](TestPrint& fixture) { return fixture.terminal()->printTestDocument(fixture.activateSquare(true)); }, kCountMode},
        RefusalRow{"documentCountRefused",
                   [](TestPrint& fixture) {
                       fixture.board.refuse("executeSetPrintCount");
                       return fixture.terminal()->printTestDocument(fixture.activateSquare());
                   },
                   {"executeSetPrintCount"}},
        RefusalRow{"documentModeRefused",
                   [](TestPrint& fixture) {
                       fixture.board.refuse("executeSetPrintMode");
                       return fixture.terminal()->printTestDocument(fixture.activateSquare());
                   },
                   kCountMode},
        RefusalRow{"documentSendRefused",
                   [](TestPrint& fixture) {
                       fixture.board.refuse("executeSendDocument");
                       return fixture.terminal()->printTestDocument(fixture.activateSquare());
                   },
                   kUpToSend},
        RefusalRow{"documentMarkingOnRefused",
                   [](TestPrint& fixture) {
                       // Just one executeSwitchMark is expected, because marking that was never
                       // switched on needs no switching off.
                       fixture.board.refuse("executeSwitchMark");
                       return fixture.terminal()->printTestDocument(fixture.activateSquare());
                   },
                   kUpToSend + QStringList{"executeSwitchMark"}},
        RefusalRow{"emptyPath", [](TestPrint& fixture) { return fixture.terminal()->printTestPath(Core::PathVariant()); }, {}},
        RefusalRow{"pathModeRefused",
                   [](TestPrint& fixture) {
                       fixture.board.refuse("executeSetPrintMode");
                       return fixture.terminal()->printTestPath(squarePath());
                   },
                   kCountMode},
        RefusalRow{"pathSendRefused",
                   [](TestPrint& fixture) {
                       fixture.board.refuse("executeSendDocument");
                       return fixture.terminal()->printTestPath(squarePath());
                   },
                   kUpToSend},
        // Beyond the field the 16-bit dots would wrap to the other side.
        RefusalRow{"pathOutsideField",
                   [](TestPrint& fixture) {
                       Core::PathVariant path;
                       // The field ends at 50, so 50.2 is barely outside. A path is checked before
                       // anything is sent, hence the empty list, while a document outside the
                       // field is refused only after count and mode.
                       path.addPolygon(QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(50.2, 0)}));
                       return fixture.terminal()->printTestPath(path);
                   },
                   {}},
        RefusalRow{"documentOutsideField",
                   [](TestPrint& fixture) {
                       TestSupport::DocBuilder builder;
                       // Placed at x = 45 with a size of 10, the square passes the field edge at
                       // 50.
                       builder.addSquare(45, 0, 10);
                       return fixture.terminal()->printTestDocument(
                           App::Application::instance().addDocument(builder.take()));
                   },
                   kCountMode},
        // A test mark would replace the run's data and switch its marking off.
        RefusalRow{"duringARun",
                   [](TestPrint& fixture) {
                       fixture.activateSquare();
                       EXPECT_TRUE(fixture.terminal()->startPrint());
                       fixture.board.clear();
                       const bool result = fixture.terminal()->printTestPath(squarePath());
                       // The answer is kept in a variable so that the run can be stopped before
                       // returning; the shared test body expects the terminal to be Idle.
                       EXPECT_TRUE(fixture.terminal()->stopPrint());
                       fixture.board.clear();
                       return result;
                   },
                   {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TestPrint, APathToTheFieldEdgeIsSent)
{
    Core::PathVariant path;
    // The diagonal touches two opposite corners, which shows that the limits at -50 and 50 belong
    // to the field.
    path.addPolygon(QPolygonF(QVector<QPointF>{QPointF(-50, -50), QPointF(50, 50)}));
    EXPECT_TRUE(terminal()->printTestPath(path));
    EXPECT_EQ(board.count("executeSendDocument"), 1);
}

TEST_F(TestPrint, ABoardThatNeverReportsIsSwitchedOffAtTheLimitAndTheResultIsTrue)
{
    EXPECT_TRUE(terminal()->printTestPath(squarePath()));
    const QList<Laser::RecordedCommand> switches = board.commands("executeSwitchMark");
    // One switch-on and one switch-off, no more. The assertion also guards the indexing below,
    // which would be out of range on a shorter list.
    ASSERT_EQ(switches.size(), 2);
    EXPECT_EQ(switches[0].args(), (QVariantList{1, true}));
    EXPECT_EQ(switches[1].args(), (QVariantList{0, false}));
    EXPECT_FALSE(notifyIgnored());
}

TEST_F(TestPrint, ThePathIsMarkedWithSpeed1000AndPower50InFieldDots)
{
    EXPECT_TRUE(terminal()->printTestPath(squarePath()));
    Laser::MarkParams expected;
    expected.setMarkingSpeed(1000.0);
    expected.setPower(50.0);
    Core::DPIPathHandler handler(PrintTerminal::laserFieldDpi());
    ASSERT_EQ(board.sentDocuments().size(), 1);
    // The expected bytes come from the same encoder and field resolution, so this pins the speed,
    // power and resolution used for a path without parameters, not the encoding format itself.
    EXPECT_EQ(board.sentDocuments().first(), Print::FlatPieceEncoder(&handler).encodePath(squarePath(), expected));
    EXPECT_EQ(board.lastCommand("executeSetPrintMode").arg(0).value<Laser::PrintModeParams>().mode(), 0);
}

TEST_F(TestPrint, RunsAndTestMarksAreRefusedWhileATestMarkWaits)
{
    // With an active document startPrint could succeed, so its refusal below comes from the
    // waiting test mark; the start at the end confirms this.
    activateSquare();
    bool startRefused = false;
    bool previewRefused = false;
    bool nestedRefused = false;
    bool ignoredMeanwhile = false;
    // A zero timer fires only once events are processed, which happens inside the wait of the
    // printTestPath call below. The flags start as false, so the test also fails if the timer
    // never fires during that wait.
    QTimer::singleShot(0, [&] {
        ignoredMeanwhile = notifyIgnored();
        startRefused = !terminal()->startPrint();
        previewRefused = !terminal()->startInfraredPreview(false);
        nestedRefused = !terminal()->printTestPath(squarePath());
    });
    EXPECT_TRUE(terminal()->printTestPath(squarePath()));
    EXPECT_TRUE(ignoredMeanwhile) << "the board's records do not reach the result manager";
    EXPECT_TRUE(startRefused);
    EXPECT_TRUE(previewRefused);
    EXPECT_TRUE(nestedRefused);
    // The single send belongs to the outer mark; the nested one was turned away before it reached
    // the board.
    EXPECT_EQ(board.count("executeSendDocument"), 1);
    EXPECT_FALSE(terminal()->isTestMarking());
    EXPECT_TRUE(terminal()->startPrint()) << "possible again afterwards";
    EXPECT_TRUE(terminal()->stopPrint());
}

//! The instant simulated board: it reports each mark, so a test mark ends
//! with the report.
class TestPrintOnSimBoard : public TestPrint {
protected:
    void SetUp() override
    {
        TestPrint::SetUp();
        // Written after the base SetUp, which would otherwise put back 200. The longer limit
        // leaves the board time to report, so a mark here normally ends by its report.
        Core::Settings::instance()->setValue("Print/testPrintTimeLimit", 5000);
        sim.setTimeFactor(0.0);
        Laser::CmdExecuteWin::setBoard(&sim);
    }
    void TearDown() override
    {
        // Lets the board finish its work before the base class takes the setup apart.
        sim.waitIdle();
        TestPrint::TearDown();
    }

    // setBoard receives the address of this member, so it has to live through TearDown; members
    // are destroyed only after that.
    Laser::Sim::SimBoard sim;
};

TEST_F(TestPrintOnSimBoard, ADocumentIsMarkedOnceAndMarkingEndsOff)
{
    Doc::Document* document = activateSquare();
    EXPECT_TRUE(terminal()->printTestDocument(document));
    // The statistics are read only once the board is idle, so they cover the whole mark.
    EXPECT_TRUE(sim.waitIdle());
    EXPECT_EQ(sim.statistics().documents, 1);
    EXPECT_EQ(sim.statistics().formatErrors, 0);
    EXPECT_FALSE(sim.state().marking);
    EXPECT_FALSE(sim.strokes().isEmpty());
    EXPECT_EQ(terminal()->printStatus(), Print::PrintStatus::Idle);
}

TEST_F(TestPrintOnSimBoard, ABoardThatNeverFinishesTheMarkIsSwitchedOffAtTheLimit)
{
    Core::Settings::instance()->setValue("Print/testPrintTimeLimit", 200);
    sim.setLaserAlarm(4); // not ready: the board takes the piece but never starts it
    EXPECT_TRUE(terminal()->printTestPath(squarePath())) << "marking was switched on";
    EXPECT_FALSE(sim.state().marking) << "and off again at the limit";
    // The piece was taken but not marked, and the count stays 0: it counts marks made, not pieces
    // received.
    EXPECT_EQ(sim.statistics().documents, 0);
}

TEST_F(TestPrintOnSimBoard, APathIsMarkedOnceWithTheGivenParameters)
{
    Laser::MarkParams params;
    params.setMarkingSpeed(250.0);
    params.setPower(80.0);
    // This overload takes speed and power from the caller in place of the 1000 and 50 used for a
    // path alone.
    EXPECT_TRUE(terminal()->printTestPath(params, squarePath()));
    EXPECT_TRUE(sim.waitIdle());
    EXPECT_EQ(sim.statistics().documents, 1);
    EXPECT_FALSE(sim.state().marking);
}

// Whatever start mode the document keeps for its runs, a test mark is made
// at once and reported made only when the board reported it.
class TestPrintStartMode : public TestPrintOnSimBoard, public ::testing::WithParamInterface<std::pair<const char*, int>> {
};

TEST_P(TestPrintStartMode, TheDocumentIsMarkedAtOnce)
{
    TestSupport::DocBuilder builder;
    builder.addLayer(QStringLiteral("L0"));
    builder.addSquare(0, 0, 10);
    builder.setPrintMode(0);
    builder.setStartMode(GetParam().second);
    Doc::Document* document = App::Application::instance().addDocument(builder.take());
    EXPECT_TRUE(terminal()->printTestDocument(document));
    // The true answer above is not enough, since a mark cut off at the limit gives it too. No
    // trigger is sent here, so a mark that waited for one would run into the limit and leave this
    // false.
    EXPECT_TRUE(terminal()->lastTestMarkFinished());
    EXPECT_TRUE(sim.waitIdle());
    // Exactly one, so a start mode that repeats in a run does not repeat the test mark.
    EXPECT_EQ(sim.statistics().documents, 1);
    EXPECT_FALSE(sim.state().marking);
}

// The first of each pair becomes part of the test's name, so it must be unique and use only
// letters, digits and underscores; the second is the start mode given to the document.
INSTANTIATE_TEST_SUITE_P(TestPrint, TestPrintStartMode,
                         ::testing::Values(std::make_pair("atOnce", 0), std::make_pair("onTrigger", 1),
                                           std::make_pair("continuous", 2), std::make_pair("boardRepeats", 4)),
                         [](const auto& row) { return std::string(row.param.first); });

TEST_F(TestPrintOnSimBoard, AMarkTheBoardNeverFinishedIsNotReportedMade)
{
    Core::Settings::instance()->setValue("Print/testPrintTimeLimit", 200);
    sim.setLaserAlarm(4);
    EXPECT_TRUE(terminal()->printTestPath(squarePath())) << "marking was switched on";
    EXPECT_FALSE(terminal()->lastTestMarkFinished());
    // With the alarm cleared the same call completes within the same limit of 200, and the flag
    // turns from false to true: it describes the latest test mark only.
    sim.setLaserAlarm(0);
    EXPECT_TRUE(terminal()->printTestPath(squarePath()));
    EXPECT_TRUE(terminal()->lastTestMarkFinished());
}

} // namespace
