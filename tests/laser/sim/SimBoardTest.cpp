// The simulated board over scripted exchanges: sends and serial numbers,
// document requests, start modes and the print count total, inputs, faults,
// FIFO and clear, red light, and the board as the default backend.
#include "SimBoardFixture.h"
#include "EventLoop.h"
#include "laser/BoardFactory.h"
#include "laser/CmdExecuteWin.h"

#include <gtest/gtest.h>
#include <functional>

using Laser::Sim::SimBoard;
using namespace SimTest;

namespace {

// Drives a board that runs on its own thread and checks its answers, its counters and the records
// it sends back. A test typically sets the print mode and count, sends pieces and switches marking
// on, then waits with waitForDocuments, waitIdle or waitUntil before reading results, because the
// board works on in the meantime. Pieces sent directly use the fixture's serial number, while the
// scripted host answers requests with its own. Several tests set forbid first, which keeps pieces
// held so that their number can be checked without a race.
constexpr int kKeyStart = 1;
constexpr int kKeyStop = 2;
constexpr int kKeyForbid = 4;
constexpr int kKeyTrigger = 32;

// Keeps order and duplicates, so comparing with a full list also fails on a surplus or missing
// record. The words are bit sets: forbid with the start key down gives 4 | 1 = 5.
QList<int> keyWords(const QList<Laser::PrintResultData>& results)
{
    QList<int> keys;
    for (const Laser::PrintResultData& r : results)
        keys.append(r.keyStatus());
    return keys;
}

// One entry per record, not per document, so a record that repeats a count shows up as a
// duplicate.
QList<int> printCounts(const QList<Laser::PrintResultData>& results)
{
    QList<int> counts;
    for (const Laser::PrintResultData& r : results)
        counts.append(r.printCount());
    return counts;
}

} // namespace

TEST_F(SimBoardTest, AcceptedSendsAdvanceTheSerialAndBadPiecesAreCounted)
{
    EXPECT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    EXPECT_EQ(serial.index(), 1);

    QByteArray broken = oneLinePiece();
    broken[207] = 99;  // an unknown opcode in the first real record
    // A refused piece must leave the caller's number alone, and the error offset is 80 + 120 + 7 =
    // 207, the record behind SegmentStart.
    EXPECT_FALSE(board->sendDocument(broken, &serial));
    EXPECT_EQ(serial.index(), 1);
    EXPECT_EQ(board->lastFormatError().offset, 207);

    // The serial number is optional. Without one the piece is still accepted and counted, which is
    // why three accepted pieces go with a caller's number of 2.
    EXPECT_TRUE(board->sendDocument(twoSegmentPiece(), nullptr));
    EXPECT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    EXPECT_EQ(serial.index(), 2);  // the caller's number advances, whatever the board counted

    const auto stats = board->statistics();
    EXPECT_EQ(stats.piecesAccepted, 3);
    EXPECT_EQ(stats.piecesRefused, 1);
    EXPECT_EQ(stats.formatErrors, 1);
    // Marking off: each send replaced the waiting piece.
    EXPECT_EQ(board->state().piecesHeld, 1);
    EXPECT_EQ(board->state().serial.index(), 2);
}

// The third send is refused for lack of room, and the number stays at 2 because only accepted
// sends advance it.
TEST_F(SimBoardTest, HoldsAtMostTwoPiecesWhileMarking)
{
    configure(0);
    board->setForbid(true);  // nothing starts, so the pieces stay held
    ASSERT_TRUE(board->switchMark(1, false));
    EXPECT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    EXPECT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    EXPECT_FALSE(board->sendDocument(oneLinePiece(), &serial));
    EXPECT_EQ(serial.index(), 2);
    EXPECT_EQ(board->state().piecesHeld, 2);
    EXPECT_FALSE(board->printFifoEmpty());
}

// With marking on there is room for two pieces. One held piece leaves a place free, so requests
// repeat; the second fills it and they must stop.
TEST_F(SimBoardTest, AsksForDocumentsWhileItHasRoom)
{
    configure(0);
    board->setForbid(true);
    ASSERT_TRUE(board->switchMark(1, false));
    ASSERT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    // Right after taking the piece it asks, quoting the piece's number, and keeps asking.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return host.requests().size() >= 3; }));
    EXPECT_EQ(host.requests().last(), 1);

    ASSERT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    ASSERT_TRUE(board->waitIdle());
    // Sampled only after the board is idle, so that a request already under way is not taken for a
    // new one. The 30 ms that follow span about 15 request periods of 2 ms.
    const int asked = host.requests().size();
    TestSupport::spinFor(30);
    EXPECT_EQ(host.requests().size(), asked);  // full: no more requests
    EXPECT_EQ(host.requests().last(), 1);
}

// One piece sent and three fed make four documents. All go through the host, so one serial number
// covers them and ends at 4 on both sides.
TEST_F(SimBoardTest, RequestsAreAnsweredBySendsUntilTheFeedRunsOut)
{
    configure(0);
    host.feed({oneLinePiece(), oneLinePiece(), oneLinePiece()});
    ASSERT_TRUE(host.send(oneLinePiece()));
    ASSERT_TRUE(board->switchMark(1, false));
    ASSERT_TRUE(board->waitForDocuments(4));
    EXPECT_EQ(host.fed(), 3);
    // The exact list also shows that each document gave a single record and that nothing else
    // reported in between.
    EXPECT_EQ(printCounts(host.results()), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(host.serialIndex(), 4);
    EXPECT_EQ(board->state().serial.index(), 4);
    // Every request quoted the number of the piece taken last.
    for (int index : host.requests())
        EXPECT_GE(index, 1);
    EXPECT_TRUE(board->state().marking);
}

// One run of a start mode. The first piece is sent by the test itself, so fed counts only the
// copies beyond it: 2 fed can give 3 documents.
struct StartModeCase
{
    const char* name;
    int startMode;
    bool standalone;
    int intervalMs;
    int total;        //!< print count total, 0 = unlimited
    int finished;     //!< print count finishedCount
    int fed;          //!< further copies the host answers with
    int triggers;     //!< trigger pulses, each after the board went idle
    int documents;    //!< documents finished in the end
    bool markingAfter;
};

class SimBoardStartModeTest : public SimBoardTest, public ::testing::WithParamInterface<StartModeCase>
{
};

TEST_P(SimBoardStartModeTest, MarksDocumentsAsTheModeSays)
{
    const StartModeCase& c = GetParam();
    configure(c.startMode, c.intervalMs, c.total, c.finished);
    QList<QByteArray> copies;
    for (int i = 0; i < c.fed; ++i)
        copies.append(oneLinePiece());
    // The copies are queued before marking starts, since the board may ask as soon as it is
    // switched on.
    host.feed(copies);
    ASSERT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    ASSERT_TRUE(board->switchMark(1, c.standalone));
    // In mode 1 the loaded piece must wait for a pulse. Waiting for idle first gives a wrongly
    // started document the chance to show.
    if (c.startMode == 1) {
        ASSERT_TRUE(board->waitIdle());
        EXPECT_EQ(board->statistics().documents, 0) << "a document started before its trigger";
        for (int i = 0; i < c.triggers; ++i) {
            board->trigger();
            // Capped at the expected total, because a pulse may find nothing to mark. With 2
            // triggers and 1 document the second pass waits for min(2, 1) = 1, which is already
            // reached, and leaves it to waitIdle and the final count to catch an extra document.
            ASSERT_TRUE(board->waitForDocuments(std::min(i + 1, c.documents)));
            ASSERT_TRUE(board->waitIdle());
        }
    }
    ASSERT_TRUE(board->waitForDocuments(c.documents));
    // The finished count alone does not show that marking has ended, so the flag is polled before
    // the final checks.
    if (!c.markingAfter) {
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !board->state().marking; }));
    }
    ASSERT_TRUE(board->waitIdle());
    EXPECT_EQ(board->statistics().documents, c.documents);
    EXPECT_EQ(board->state().marking, c.markingAfter);
    // The total limits the documents of this run and is not compared with the starting count:
    // total 4 from finishedCount 7 ends at 11.
    EXPECT_EQ(board->state().printCount, c.finished + c.documents);

    // The count rises by one per finished document, from finishedCount.
    QList<int> counts;
    // Records that repeat the previous count, such as those of trigger pulses, are skipped. From
    // 0, the counts 0, 0, 1, 1, 2 reduce to 1, 2. A skipped number or a step back would still
    // appear in the list and fail the comparison.
    int previous = c.finished;
    for (const Laser::PrintResultData& r : host.results()) {
        if (r.printCount() != previous)
            counts.append(r.printCount());
        previous = r.printCount();
    }
    // For finishedCount 10 and 2 documents this builds 11, 12.
    QList<int> expected;
    for (int i = 1; i <= c.documents; ++i)
        expected.append(c.finished + i);
    EXPECT_EQ(counts, expected);
}

const StartModeCase kStartModeCases[] = {
    // Marks each piece as it arrives, also the host's further copies.
    {"immediate", 0, false, 0, 0, 0, 2, 0, 3, true},
    // The total stops marking: 5 copies offered, 2 marked, counted from 10.
    {"immediateWithTotal", 0, false, 0, 2, 10, 5, 0, 2, false},
    // One document per trigger; without standalone the finished piece is gone.
    {"triggerFedByHost", 1, false, 0, 0, 0, 2, 3, 3, true},
    {"triggerWithoutNewPiece", 1, false, 0, 0, 0, 0, 2, 1, true},
    // Standalone: the board repeats the loaded piece on each trigger.
    {"triggerStandaloneRepeats", 1, true, 0, 0, 0, 0, 3, 3, true},
    // Continuous with an interval, repeating by itself until the total.
    {"continuousStandalone", 2, true, 5, 3, 0, 0, 0, 3, false},
    {"continuousFedByHost", 2, false, 5, 0, 0, 2, 0, 3, true},
    // Repeats the single loaded piece by itself until the total.
    {"repeat", 4, false, 0, 4, 7, 0, 0, 4, false},
};

INSTANTIATE_TEST_SUITE_P(Modes, SimBoardStartModeTest, ::testing::ValuesIn(kStartModeCases),
                         [](const ::testing::TestParamInfo<StartModeCase>& row) { return row.param.name; });

TEST_F(SimBoardTest, RefusesUnknownStartModes)
{
    Laser::StaticPrintParams s;
    // Mode 3 is the gap between the modes 0, 1, 2 and 4 that the table above runs.
    s.setMode(3);
    Laser::PrintModeParams mode;
    mode.setStaticParams(s);
    EXPECT_FALSE(board->setPrintMode(mode));
}

// Three pieces form one document, their second flag running 0, 1, 2 from first to last. The middle
// piece opens with a mark and no jump of its own, going on from where the first one stopped.
TEST_F(SimBoardTest, MultiPieceDocumentCountsAtItsLastPiece)
{
    configure(0);
    const QByteArray first = singleSegmentPiece({jumpTo(0, 0), markTo(100, 0)}, PieceFlags{1, 0, 0});
    const QByteArray middle = singleSegmentPiece({markTo(200, 0)}, PieceFlags{1, 1, 1});
    const QByteArray last = singleSegmentPiece({jumpTo(0, 0)}, PieceFlags{1, 2, 0});
    host.feed({middle, last});
    ASSERT_TRUE(board->sendDocument(first, &serial));
    ASSERT_TRUE(board->switchMark(1, false));
    ASSERT_TRUE(board->waitForDocuments(1));
    ASSERT_TRUE(board->waitIdle());
    EXPECT_EQ(board->statistics().documents, 1);
    // A single record for three pieces: the first and the middle one finish without a report.
    EXPECT_EQ(printCounts(host.results()), (QList<int>{1}));
    EXPECT_EQ(host.fed(), 2);
}

// An action on the board and the complete list of key words it must cause. Each record carries the
// whole state after a change, not just the key that changed.
struct InputCase
{
    const char* name;
    std::function<void(SimBoard&)> act;
    QList<int> keyWords;  //!< key words of the records, in order
};

class SimBoardInputTest : public SimBoardTest, public ::testing::WithParamInterface<InputCase>
{
};

// Records come from the board thread, so the list is read only once the board is idle. Going down
// and up gives two records, holding a key that is already down gives none, and a click under
// forbid gives 4, 5, 4.
TEST_P(SimBoardInputTest, InputsProduceRecords)
{
    GetParam().act(*board);
    ASSERT_TRUE(board->waitIdle());
    EXPECT_EQ(keyWords(host.results()), GetParam().keyWords);
}

const InputCase kInputCases[] = {
    {"startKeyClick", [](SimBoard& b) { b.pressKey(kKeyStart); }, {kKeyStart, 0}},
    {"stopKeyHeldAndReleased",
     [](SimBoard& b) { b.setKeysDown(kKeyStop, true); b.setKeysDown(kKeyStop, false); }, {kKeyStop, 0}},
    {"holdingAgainChangesNothing",
     [](SimBoard& b) { b.setKeysDown(kKeyStop, true); b.setKeysDown(kKeyStop, true); }, {kKeyStop}},
    {"forbidOnAndOff", [](SimBoard& b) { b.setForbid(true); b.setForbid(false); }, {kKeyForbid, 0}},
    {"triggerPulse", [](SimBoard& b) { b.trigger(); }, {kKeyTrigger, 0}},
    {"keyWhileForbidden",
     [](SimBoard& b) { b.setForbid(true); b.pressKey(kKeyStart); },
     {kKeyForbid, kKeyForbid | kKeyStart, kKeyForbid}},
};

INSTANTIATE_TEST_SUITE_P(Keys, SimBoardInputTest, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& row) { return row.param.name; });

// Either condition alone is enough to hold the document back, and it starts by itself once both
// are gone, without another send or switch.
TEST_F(SimBoardTest, ForbidAndAlarmHoldBackTheNextDocument)
{
    configure(0);
    board->setForbid(true);
    ASSERT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    ASSERT_TRUE(board->switchMark(1, false));
    ASSERT_TRUE(board->waitIdle());
    EXPECT_EQ(board->statistics().documents, 0);

    // The alarm is raised before forbid is lifted. In the other order the instant board could mark
    // the piece in between.
    board->setLaserAlarm(3);
    board->setForbid(false);
    ASSERT_TRUE(board->waitIdle());
    EXPECT_EQ(board->statistics().documents, 0);
    EXPECT_EQ(board->queryLaserStatus(), 3);
    // The alarm value reaches the host in a record as well as through the query, and the record
    // after clearFaults carries 0 again.
    EXPECT_EQ(host.results().last().status(), 3);

    board->clearFaults();
    ASSERT_TRUE(board->waitForDocuments(1));
    EXPECT_EQ(host.results().last().status(), 0);
    EXPECT_EQ(host.results().last().printCount(), 1);
}

// Ties each command name to the board method it should block, so that one test body can cover all
// of them.
class SimBoardRefusalTest : public SimBoardTest, public ::testing::WithParamInterface<const char*>
{
protected:
    // Calls the board operation behind a CmdExecuteWin name; its answer.
    bool call(const QString& command)
    {
        // Passes the fixture's serial number, which lets the test check that a refused send did
        // not advance it.
        if (command == QLatin1String("executeSendDocument"))
            return board->sendDocument(oneLinePiece(), &serial);
        if (command == QLatin1String("executeSwitchMark"))
            return board->switchMark(1, false);
        if (command == QLatin1String("executeSetPrintCount"))
            return board->setPrintCount(Laser::PrintCountParams());
        if (command == QLatin1String("executeSetPrintMode"))
            return board->setPrintMode(Laser::PrintModeParams());
        if (command == QLatin1String("executeIOConfig"))
            return board->ioConfig(Laser::IOConfigParams());
        if (command == QLatin1String("executeLaserCalibrate"))
            return board->laserCalibrate(Laser::LaserCalibratParams());
        if (command == QLatin1String("executeInfraredCalibrate"))
            return board->infraredCalibrate(Laser::InfraredCalibParams());
        if (command == QLatin1String("executeLaserParams"))
            return board->laserParams(Laser::LaserDriverParams());
        if (command == QLatin1String("executeAnalogSpecProcess"))
            return board->analogSpecProcess(Laser::LaserSpecProcessData());
        if (command == QLatin1String("executeRedSingleWalk"))
            return board->redSingleWalk(Laser::InfraredMoveParams());
        if (command == QLatin1String("executeOutputLaserReady"))
            return board->outputLaserReady(1);
        // True needs both an accepted command and an empty FIFO. No piece has been sent in this
        // case, so false can only come from the refusal.
        if (command == QLatin1String("executeGetPrintFifoEmpty"))
            return board->printFifoEmpty();
        // A plain false would look like the refusal the test expects, so a name missing here is
        // reported as a failure of its own.
        ADD_FAILURE() << "no call for " << command.toStdString();
        return false;
    }
};

TEST_P(SimBoardRefusalTest, NamedCommandIsRefusedUntilFaultsClear)
{
    const QString command = QLatin1String(GetParam());
    board->setCommandRefused(command);
    EXPECT_FALSE(call(command));
    EXPECT_EQ(serial.index(), 0);
    // Another command still goes through.
    EXPECT_TRUE(command == QLatin1String("executeOutputLaserReady") ? board->ioConfig(Laser::IOConfigParams())
                                                                    : board->outputLaserReady(1));
    // Clears the named refusal too, so the same call must now succeed.
    board->clearFaults();
    EXPECT_TRUE(call(command));
}

INSTANTIATE_TEST_SUITE_P(Commands, SimBoardRefusalTest,
                         ::testing::Values("executeSendDocument", "executeSwitchMark", "executeSetPrintCount",
                                           "executeSetPrintMode", "executeIOConfig", "executeLaserCalibrate",
                                           "executeInfraredCalibrate", "executeLaserParams",
                                           "executeAnalogSpecProcess", "executeRedSingleWalk",
                                           "executeOutputLaserReady", "executeGetPrintFifoEmpty"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

TEST_F(SimBoardTest, RefuseSendsShorthandAndQueryRefusal)
{
    board->setRefuseSends(true);
    EXPECT_FALSE(board->sendDocument(oneLinePiece(), &serial));
    // The piece itself is well formed, so this refusal must not count as a format error.
    EXPECT_EQ(board->statistics().formatErrors, 0);
    board->setCommandRefused(QStringLiteral("executeQueryLaserStatus"));
    // -1 stands for a refused query and differs from the alarm values and from 0, the status
    // without an alarm.
    EXPECT_EQ(board->queryLaserStatus(), -1);
    board->setCommandRefused(QStringLiteral("executeClearPrintData"));
    // Only sends are allowed again. The refusal of executeClearPrintData stays in force, as the
    // piece still held below shows.
    board->setRefuseSends(false);
    ASSERT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    board->clearPrintData();  // refused: the piece stays
    EXPECT_EQ(board->state().piecesHeld, 1);
}

TEST_F(SimBoardTest, ClearDropsHeldPiecesAndEmptiesTheFifo)
{
    configure(0);
    board->setForbid(true);
    ASSERT_TRUE(board->switchMark(1, false));
    ASSERT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    ASSERT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    EXPECT_FALSE(board->printFifoEmpty());
    board->clearPrintData();
    EXPECT_TRUE(board->printFifoEmpty());
    EXPECT_EQ(board->state().piecesHeld, 0);
    // Lifting forbid with marking still on would start any piece that was left, so a document
    // count of 0 shows that both are really gone.
    board->setForbid(false);
    ASSERT_TRUE(board->waitIdle());
    EXPECT_EQ(board->statistics().documents, 0);
}

TEST_F(SimBoardTest, ClearAbortsThePieceBeingMarked)
{
    configure(0);
    // Real time is needed here: with the fixture's factor 0 the delay would pass at once and there
    // would be nothing to interrupt. The delay counts in microseconds, so 60 * 1000 * 1000 is one
    // minute.
    board->setTimeFactor(1.0);
    ASSERT_TRUE(board->sendDocument(singleSegmentPiece({delay(60u * 1000u * 1000u)}), &serial));  // 60 s
    ASSERT_TRUE(board->switchMark(1, false));
    // Clearing earlier would only drop a waiting piece, which is a different path from aborting
    // one under way.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return board->state().executing; }));
    board->clearPrintData();
    ASSERT_TRUE(board->waitIdle());
    // An aborted piece does not count as a finished document.
    EXPECT_EQ(board->statistics().documents, 0);
    EXPECT_TRUE(board->printFifoEmpty());
}

// Switching off does more than pause: the held piece is dropped, and the board asks for no
// replacement although it now has room. The 20 ms wait covers about ten request periods.
TEST_F(SimBoardTest, SwitchingOffDropsPiecesAndStopsRequests)
{
    configure(0);
    board->setForbid(true);
    ASSERT_TRUE(board->switchMark(1, false));
    ASSERT_TRUE(board->sendDocument(oneLinePiece(), &serial));
    ASSERT_TRUE(board->switchMark(0, true));
    ASSERT_TRUE(board->waitIdle());
    const int asked = host.requests().size();
    TestSupport::spinFor(20);
    EXPECT_EQ(host.requests().size(), asked);
    EXPECT_EQ(board->state().piecesHeld, 0);
    EXPECT_FALSE(board->state().marking);
}

// The model time is reported in full although the fixture's time factor 0 lets it pass instantly.
// 160 ms of marking and 28.28 / 4000 s = 7.07 ms of jumping give 167 in whole milliseconds.
TEST_F(SimBoardTest, PrintTimeFollowsTheMotionModel)
{
    configure(0);
    // Field 100 mm = 50000 dots: a 20000-dot side is 40 mm; 4 sides at 1000 mm/s = 160 ms.
    // Jumps: origin to a corner (28.28 mm) and the closing jump of 0 mm at 4000 mm/s: 7 ms.
    board->setFieldSizeMm(100.0);
    ASSERT_TRUE(board->sendDocument(squarePiece(10000), &serial));
    ASSERT_TRUE(board->switchMark(1, false));
    ASSERT_TRUE(board->waitForDocuments(1));
    EXPECT_EQ(host.results().last().printTime(), 167);
    EXPECT_EQ(board->statistics().modelTimeMs, 167);
    // SegmentStart, the jump to the corner, four sides and the closing jump.
    EXPECT_EQ(board->statistics().records, 7);
}

// Marking stays off, so the sent piece is waiting when the preview starts and the preview takes it
// over.
TEST_F(SimBoardTest, RedLightTracesThePreviewPieceInsteadOfMarkingIt)
{
    ASSERT_TRUE(board->sendDocument(squarePiece(10000), &serial));
    Laser::InfraredPreviewData preview;
    preview.setIsStart(true);
    preview.setEnableOutline(true);
    ASSERT_TRUE(board->infraredPreview(preview));
    EXPECT_TRUE(board->state().redLight);
    EXPECT_EQ(board->state().piecesHeld, 0);  // traced, not waiting to be marked
    // Other kinds of stroke are left out of the count. The four that remain are the sides of the
    // square, so the jumps leave no red stroke.
    int red = 0;
    for (const Laser::Sim::SimStroke& s : board->strokes())
        red += (s.kind == Laser::Sim::SimStroke::RedLight) ? 1 : 0;
    EXPECT_EQ(red, 4);

    preview.setIsStart(false);
    ASSERT_TRUE(board->infraredPreview(preview));
    EXPECT_FALSE(board->state().redLight);

    // With usePos set, the walk goes straight to the given position, and infraredValid turns the
    // red light on again after the preview switched it off.
    Laser::InfraredMoveParams park;
    park.setUsePos(true);
    park.setXPos(1200);
    park.setYPos(-300);
    park.setInfraredValid(true);
    ASSERT_TRUE(board->redSingleWalk(park));
    EXPECT_EQ(board->state().galvo, QPoint(1200, -300));
    EXPECT_TRUE(board->state().redLight);
}

// The fixture's board starts without a piece, so there is no outline to trace and the start is
// refused.
TEST_F(SimBoardTest, OutlinePreviewNeedsASentPiece)
{
    Laser::InfraredPreviewData preview;
    preview.setIsStart(true);
    preview.setEnableOutline(true);
    EXPECT_FALSE(board->infraredPreview(preview));
}

TEST_F(SimBoardTest, LaserReadyOutputFollowsTheCommand)
{
    ASSERT_TRUE(board->outputLaserReady(1));
    EXPECT_TRUE(board->state().laserReady);
    ASSERT_TRUE(board->outputLaserReady(0));
    EXPECT_FALSE(board->state().laserReady);
}

// The wait before switching on must leave the counter at 0, since an empty board is not starved
// while marking is off. After that no piece is sent, so the time has to grow.
TEST_F(SimBoardTest, StarvedTimeGrowsOnlyWhileMarkingWithNothingToMark)
{
    configure(0);
    TestSupport::spinFor(20);
    EXPECT_EQ(board->statistics().starvedMs, 0);
    ASSERT_TRUE(board->switchMark(1, false));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return board->statistics().starvedMs > 0; }));
}

TEST_F(SimBoardTest, IsTheDefaultBackend)
{
    ASSERT_TRUE(Laser::BoardFactory::contains(QStringLiteral("sim")));
    std::unique_ptr<Laser::Board> created(Laser::BoardFactory::create(QStringLiteral("sim")));
    ASSERT_NE(dynamic_cast<SimBoard*>(created.get()), nullptr);
    created.reset();
    // Removes any board set explicitly, so that the next call has to fall back on the default one.
    Laser::CmdExecuteWin::setBoard(nullptr);
    ASSERT_NE(Laser::CmdExecuteWin::board(), nullptr);
    EXPECT_EQ(Laser::CmdExecuteWin::board()->name(), QStringLiteral("sim"));
    // Releases the default board before TearDown destroys the request and result singletons.
    Laser::CmdExecuteWin::releaseDefaultBoard();
}
