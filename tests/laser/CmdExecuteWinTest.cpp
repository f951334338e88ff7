// Board commands reach the current backend with their arguments and report
// its refusal.

#include "core/ConsoleSingleton.h"
#include "laser/BoardFactory.h"
#include "laser/CmdExecuteWin.h"
#include "laser/CmdRequestPrintResultWin.h"
#include "laser/LaserConfig.h"
#include "RecordingBoard.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace Laser;

// Puts a recording board behind the static CmdExecuteWin calls for the length of one test. The
// board in use is shared by the whole process, so each test has to install its own and take it
// away again.
class BoardFixture : public ::testing::Test
{
protected:
    void SetUp() override { CmdExecuteWin::setBoard(&board); }
    // The board is a member of the fixture and dies with it. Without this reset CmdExecuteWin
    // would keep a pointer to a destroyed object.
    void TearDown() override { CmdExecuteWin::setBoard(nullptr); }
    RecordingBoard board;
};

// These builders are called once to issue a command and once more for the expected arguments, so
// they must give equal values each time. The finished count of 2 is also the counting base in
// AcceptedPrintCountSetsTheCountingBase, whose expected figures change with it.
PrintCountParams countParams()
{
    PrintCountParams p;
    p.setTotal(5);
    p.setFinishedCount(2);
    return p;
}

// The mode sits in a nested group that is filled first and then set as a whole, so a forwarder
// that lost the inner group would be noticed.
PrintModeParams modeParams()
{
    PrintModeParams p;
    StaticPrintParams s;
    s.setMode(StaticPrintParams::TriggerStart);
    p.setStaticParams(s);
    return p;
}

// Nested like the print mode: the port belongs to the laser-ready group inside the IO parameters.
IOConfigParams ioParams()
{
    IOConfigParams p;
    IOConfigBaseParams ready;
    ready.setPort(7);
    p.setLaserReady(ready);
    return p;
}

LaserCalibratParams calibParams()
{
    LaserCalibratParams p;
    p.setRegion(150.0);
    return p;
}

InfraredCalibParams infraredCalib()
{
    InfraredCalibParams p;
    p.setSpeed(321);
    return p;
}

LaserDriverParams driverParams()
{
    LaserDriverParams p;
    p.setDriverType(LaserDriverParams::YAG);
    return p;
}

LaserSpecProcessData specData()
{
    LaserSpecProcessData d;
    d.setPower(42);
    return d;
}

// The corner has a negative x, so the sign has to survive the way to the board as well.
InfraredPreviewData previewData()
{
    InfraredPreviewData d;
    d.setIsStart(true);
    d.setTopLeftPt(QPoint(-5, 5));
    return d;
}

InfraredMoveParams moveParams()
{
    InfraredMoveParams p;
    p.setUsePos(true);
    p.setXPos(100);
    return p;
}

// One command of CmdExecuteWin, run by both tests below: once on a board that accepts it and once
// on a board that refuses it.
struct CommandCase
{
    // Has to be spelt exactly as the board records it, as it is also the key for refuse(), count()
    // and lastCommand(), and the name of the test.
    const char* name;                 // CmdExecuteWin command name
    // A callable rather than a result, because the command may only be issued once SetUp has
    // installed the recording board.
    std::function<bool()> call;       // issues the command
    QVariantList args;                // what the board must receive
};

// The parameter is mixed in here and not in BoardFixture, so that the TEST_F cases below can use
// the same fixture without one.
class CommandForwardTest : public BoardFixture, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(CommandForwardTest, ForwardsArgumentsAndAcceptance)
{
    const CommandCase& c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    EXPECT_TRUE(c.call());
    // Compares the whole list, so a forwarder that sends its command twice, or another one along
    // with it, fails too. The arguments are looked up only once the command is known to be there.
    ASSERT_EQ(board.commandNames(), QStringList{name});
    EXPECT_EQ(board.lastCommand(name), RecordedCommand(name, c.args));
}

TEST_P(CommandForwardTest, ReportsRefusal)
{
    const CommandCase& c = GetParam();
    board.refuse(QString::fromLatin1(c.name));
    EXPECT_FALSE(c.call());
    EXPECT_EQ(board.count(QString::fromLatin1(c.name)), 1); // a refused command was still sent
}

// A new command needs one row: its name, the call, and the arguments in the order the board
// receives them. For executeGetPrintFifoEmpty the bool is the board's answer rather than an
// acceptance, but it follows the same pattern: true by default, false once refused.
const CommandCase kCommands[] = {
    {"executeSendDocument", [] { return CmdExecuteWin::executeSendDocument(QByteArray("piece")); },
     {QByteArray("piece")}},
    {"executeSwitchMark", [] { return CmdExecuteWin::executeSwitchMark(1, true); }, {1, true}},
    {"executeSetPrintCount", [] { return CmdExecuteWin::executeSetPrintCount(countParams()); },
     {QVariant::fromValue(countParams())}},
    {"executeSetPrintMode", [] { return CmdExecuteWin::executeSetPrintMode(modeParams()); },
     {QVariant::fromValue(modeParams())}},
    {"executeIOConfig", [] { return CmdExecuteWin::executeIOConfig(ioParams()); }, {QVariant::fromValue(ioParams())}},
    {"executeLaserCalibrate", [] { return CmdExecuteWin::executeLaserCalibrate(calibParams()); },
     {QVariant::fromValue(calibParams())}},
    {"executeInfraredCalibrate", [] { return CmdExecuteWin::executeInfraredCalibrate(infraredCalib()); },
     {QVariant::fromValue(infraredCalib())}},
    {"executeLaserParams", [] { return CmdExecuteWin::executeLaserParams(driverParams()); },
     {QVariant::fromValue(driverParams())}},
    {"executeAnalogSpecProcess", [] { return CmdExecuteWin::executeAnalogSpecProcess(specData()); },
     {QVariant::fromValue(specData())}},
    {"executeInfraredPreview", [] { return CmdExecuteWin::executeInfraredPreview(previewData()); },
     {QVariant::fromValue(previewData())}},
    {"executeRedSingleWalk", [] { return CmdExecuteWin::executeRedSingleWalk(moveParams()); },
     {QVariant::fromValue(moveParams())}},
    {"executeOutputLaserReady", [] { return CmdExecuteWin::executeOutputLaserReady(1); }, {1}},
    {"executeGetPrintFifoEmpty", [] { return CmdExecuteWin::executeGetPrintFifoEmpty(); }, {}},
};

INSTANTIATE_TEST_SUITE_P(Commands, CommandForwardTest, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<CommandCase>& row) { return row.param.name; });

// A sent piece that the board accepts advances the serial number; a refused
// one leaves it as it was.
TEST_F(BoardFixture, SendWithSerialNumber)
{
    DocumentSerialNumber serial(4);
    ASSERT_TRUE(CmdExecuteWin::executeSendDocument(QByteArray("a"), serial));
    EXPECT_EQ(serial.index(), 5);
    // The board gets the number as it was before the advance: 4 goes out with the piece, and the
    // caller's serial then stands at 5.
    EXPECT_EQ(board.lastCommand(QStringLiteral("executeSendDocument")).arg(1).value<DocumentSerialNumber>().index(), 4);

    board.refuse(QStringLiteral("executeSendDocument"));
    EXPECT_FALSE(CmdExecuteWin::executeSendDocument(QByteArray("b"), serial));
    // Still 5, so the next attempt goes out under the number that the refused piece had.
    EXPECT_EQ(serial.index(), 5);
    // The recorder also keeps the refused piece "b", which shows that the refusal came from the
    // board and not from a check before it.
    EXPECT_EQ(board.sentDocuments(), (QList<QByteArray>{QByteArray("a"), QByteArray("b")}));
}

TEST_F(BoardFixture, AnswersConfiguredValues)
{
    board.setLaserStatus(6);
    board.setFifoEmpty(false);
    EXPECT_EQ(CmdExecuteWin::executeQueryLaserStatus(), 6);
    EXPECT_FALSE(CmdExecuteWin::executeGetPrintFifoEmpty());
    CmdExecuteWin::executeClearPrintData();
    // Queries are recorded like commands, in the order of the calls.
    EXPECT_EQ(board.commandNames(),
              (QStringList{"executeQueryLaserStatus", "executeGetPrintFifoEmpty", "executeClearPrintData"}));
    board.acceptAll();
    board.clear();
    EXPECT_TRUE(board.commands().isEmpty());
}

// The board's counter restarts at the finished count of an accepted print
// count, so finished marks are counted from there; a refused one changes nothing.
TEST_F(BoardFixture, AcceptedPrintCountSetsTheCountingBase)
{
    // The requester has to be created before instance() is used, and is destroyed at the end so
    // that its counts do not reach later tests.
    CmdRequestPrintResultWin::init();
    CmdRequestPrintResultWin* requester = CmdRequestPrintResultWin::instance();
    PrintResultData r;
    r.setPrintCount(50);
    // Starts the requester from a count of 50, far from the values used below, so that a base left
    // over from here would show up in the results.
    requester->deliver(r);
    requester->resetFinishedCount();

    ASSERT_TRUE(CmdExecuteWin::executeSetPrintCount(countParams())); // finished count 2
    r.setPrintCount(3);
    board.injectResult(r);
    // 3 reported less the base of 2 gives 1.
    EXPECT_EQ(requester->printFinishedCount(), 1);

    board.refuse(QStringLiteral("executeSetPrintCount"));
    EXPECT_FALSE(CmdExecuteWin::executeSetPrintCount(PrintCountParams()));
    r.setPrintCount(4);
    board.injectResult(r);
    // The refused call carried other parameters, but the base is still 2, so a report of 4 gives
    // 2.
    EXPECT_EQ(requester->printFinishedCount(), 2);
    CmdRequestPrintResultWin::destruct();
}

TEST(CmdExecuteWinBoard, SetBoardSwapsAndNullRestoresTheDefault)
{
    RecordingBoard mine;
    CmdExecuteWin::setBoard(&mine);
    EXPECT_EQ(CmdExecuteWin::board(), &mine);
    // Has to happen before the local board goes out of scope; the next call of board() then
    // supplies the default one.
    CmdExecuteWin::setBoard(nullptr);
    Board* def = CmdExecuteWin::board();
    ASSERT_NE(def, nullptr);
    EXPECT_NE(def, &mine);
    EXPECT_TRUE(BoardFactory::contains(def->name()));
    // Destroys the default board, so def must not be used after this line.
    CmdExecuteWin::releaseDefaultBoard();
}

// An unknown backend name set by a caller marks nothing: the board made for
// it refuses every command, with one error line.
TEST(CmdExecuteWinBoard, UnknownBackendGivesABoardThatRefusesEverything)
{
    CmdExecuteWin::setBoard(nullptr);
    // A default board is made once and then kept. One left from an earlier test would hide the
    // backend name set on the next line, so it is dropped first.
    CmdExecuteWin::releaseDefaultBoard();
    LaserConfig::instance()->setBackend(QStringLiteral("no-such-board"));
    Core::ConsoleSingleton::instance()->startCapture();
    EXPECT_EQ(CmdExecuteWin::board()->name(), QStringLiteral("none"));
    EXPECT_EQ(CmdExecuteWin::board(), CmdExecuteWin::board()); // made once
    EXPECT_FALSE(CmdExecuteWin::executeSendDocument(QByteArray(80, '\0')));
    EXPECT_FALSE(CmdExecuteWin::executeSwitchMark(1, false));
    EXPECT_FALSE(CmdExecuteWin::executeLaserCalibrate(LaserConfig::instance()->laserCalibParams()));
    Core::ConsoleSingleton::instance()->stopCapture();
    // Expected once although board() and three commands ran: the line belongs to the making of the
    // board, not to each refusal.
    EXPECT_EQ(Core::ConsoleSingleton::instance()->capturedCount(
                  QStringLiteral("CmdExecuteWin::board:: unknown board backend \"no-such-board\" (known: sim); "
                                 "the board refuses every command.")),
              1);
    // Both steps are needed for the tests that follow: the release drops the refusing board, and
    // the reset removes the unknown name from which another would be made.
    CmdExecuteWin::releaseDefaultBoard();
    LaserConfig::instance()->resetToDefaults();
}

} // namespace
