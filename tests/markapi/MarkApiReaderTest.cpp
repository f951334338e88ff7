// The two readers: status, counter and result notifications turned into the
// caller's callbacks, the finished count, and the stop after a mark in start
// mode 0.
#include "QuorvelFixture.h"

#include "DocBuilder.h"
#include "EventLoop.h"
#include "PrintResultReader.h"
#include "doc/DocObject.h"
#include "doc/Storage.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

namespace QuorvelTest {
namespace {

// Registers both recording callbacks and then initialises the API, so a test can play the part of
// the board: it notifies the terminal and the result manager directly and looks at what the reader
// passes on.
class MarkApiReader : public QuorvelFixture {
protected:
    void SetUp() override
    {
        // Comes first because it empties the callback log and installs the recording board, which
        // must be in place before init().
        QuorvelFixture::SetUp();
        api.setStatusCallback(&CallbackLog::status);
        api.setFinishCallback(&CallbackLog::finish);
        ASSERT_EQ(api.init(), 0);
    }

    //! A square document with 5 finished marks in the given start mode.
    Doc::Document* activateDocument(int startMode)
    {
        TestSupport::DocBuilder builder;
        builder.addSquare(0, 0, 10);
        QSharedPointer<Doc::DocObject> docObject = builder.document()->storage()->queryDocObjectDirect();
        // The count is changed in a local variable and reaches the document only through
        // setPrintCountData(). All changes come before activate(), which takes the document out of
        // the builder.
        Laser::PrintCountParams count = docObject->printCountData();
        count.setFinishedCount(5);
        docObject->setPrintCountData(count);
        builder.setStartMode(startMode);
        return activate(builder);
    }

    // Only the print time is set, in milliseconds; the finish callback reports it in seconds.
    static Laser::PrintResultData result(int printTimeMs)
    {
        Laser::PrintResultData r;
        r.setPrintTime(printTimeMs);
        return r;
    }

    Print::PrintResultManager* results() const { return Print::PrintResultManager::instance(); }
    Print::PrintTerminal* terminal() const { return Print::PrintTerminal::instance(); }
};

// The callback receives the status as a number: InfraredPreview arrives as 2, Printing as 1 and
// Idle as 0. Only Printing sets the marking flag, so a preview does not count as marking.
TEST_F(MarkApiReader, StatusIsPassedOnAndFollowsMarking)
{
    terminal()->notifyPrintStatusListeners(Print::PrintStatus::InfraredPreview);
    EXPECT_FALSE(api.resultReader()->marking);
    terminal()->notifyPrintStatusListeners(Print::PrintStatus::Printing);
    EXPECT_TRUE(api.resultReader()->marking);
    terminal()->notifyPrintStatusListeners(Print::PrintStatus::Idle);
    EXPECT_FALSE(api.resultReader()->marking);
    EXPECT_EQ(CallbackLog::statuses, (QList<int>{2, 1, 0}));
}

TEST_F(MarkApiReader, CountsAndResultsOutsideMarkingChangeNothing)
{
    activateDocument(2);
    // No Printing status has been notified yet, so neither the count nor the result may leave a
    // trace in the reader.
    results()->notifyPrintCounterListener(1);
    results()->notifyPrintResultListener(result(1500));
    EXPECT_EQ(api.resultReader()->finishedCount, 0);
    EXPECT_TRUE(CallbackLog::finishes.isEmpty());

    terminal()->notifyPrintStatusListeners(Print::PrintStatus::Printing);
    results()->notifyPrintCounterListener(0);
    EXPECT_EQ(api.resultReader()->finishedCount, 0) << "a count of 0 is no mark";
}

// The run is announced by a status alone, without startMark(), and the callback gives the
// document's own count of 5, not the 1 that the board counted. The time of 1500 ms arrives as 1.5.
TEST_F(MarkApiReader, AFinishedMarkReportsTheDocumentsCountAndTheTimeInSeconds)
{
    activateDocument(2);
    terminal()->notifyPrintStatusListeners(Print::PrintStatus::Printing);
    results()->notifyPrintCounterListener(1);
    results()->notifyPrintResultListener(result(1500));
    ASSERT_EQ(CallbackLog::finishes.size(), 1);
    EXPECT_EQ(CallbackLog::finishes[0].first, 5);
    EXPECT_DOUBLE_EQ(CallbackLog::finishes[0].second, 1.5);
}

// A record without a new mark (a key, a count base, a late record of the run
// before) is no finished mark.
TEST_F(MarkApiReader, OnlyAResultAfterANewCountIsAFinishedMark)
{
    activateDocument(2);
    terminal()->notifyPrintStatusListeners(Print::PrintStatus::Printing);
    // Dropped, because no count has come since marking began. The count of 1 below then lets
    // exactly one result through: 20 ms is reported as 0.02, and the 30 ms result after it is
    // dropped again.
    results()->notifyPrintResultListener(result(10));
    EXPECT_TRUE(CallbackLog::finishes.isEmpty());
    results()->notifyPrintCounterListener(1);
    results()->notifyPrintResultListener(result(20));
    results()->notifyPrintResultListener(result(30));
    ASSERT_EQ(CallbackLog::finishes.size(), 1);
    EXPECT_DOUBLE_EQ(CallbackLog::finishes[0].second, 0.02);
}

// With a run started by startMark(), the board's count is added to the count the document had
// before: 5 + 2 = 7. The same 7 must stand in the document and in the callback.
TEST_F(MarkApiReader, DuringARunTheDocumentsFinishedCountFollowsTheBoard)
{
    Doc::Document* document = activateDocument(2);
    ASSERT_EQ(api.startMark(), 0);
    results()->notifyPrintCounterListener(2);
    results()->notifyPrintResultListener(result(40));
    EXPECT_EQ(document->storage()->queryDocObjectDirect()->printCountData().finishedCount(), 7);
    ASSERT_EQ(CallbackLog::finishes.size(), 1);
    EXPECT_EQ(CallbackLog::finishes[0].first, 7) << "the callback tells the count after the marks";
}

TEST_F(MarkApiReader, StartModeZeroStopsTheRunAfterItsMark)
{
    activateDocument(0);
    ASSERT_EQ(api.startMark(), 0);
    ASSERT_EQ(terminal()->printStatus(), Print::PrintStatus::Printing);
    // The count alone triggers the stop; no result notification is needed for it.
    results()->notifyPrintCounterListener(1);
    EXPECT_EQ(terminal()->printStatus(), Print::PrintStatus::Printing) << "the stop is deferred";
    EXPECT_TRUE(TestSupport::waitUntil([this] { return terminal()->printStatus() == Print::PrintStatus::Idle; }, 2000));
    EXPECT_EQ(CallbackLog::statuses, (QList<int>{1, 0}));
}

// The second run starts while the first run's deferred stop could still be pending. If that stop
// were not tied to its own run, it would find the terminal printing again and end the wrong run.
TEST_F(MarkApiReader, TheStopAfterAMarkNeverStopsALaterRun)
{
    activateDocument(0);
    ASSERT_EQ(api.startMark(), 0);
    results()->notifyPrintCounterListener(1);
    ASSERT_TRUE(api.stopPrint()); // the run ends before its 10 ms stop
    ASSERT_EQ(api.startMark(), 0);
    ASSERT_TRUE(TestSupport::runDueCalls(50)); // past the earlier run's 10 ms stop
    EXPECT_EQ(terminal()->printStatus(), Print::PrintStatus::Printing) << "the new run has not counted yet";
    // The second run's own count must still stop it, which shows that dropping the old stop did
    // not disable the new one.
    results()->notifyPrintCounterListener(1);
    EXPECT_TRUE(TestSupport::waitUntil([this] { return terminal()->printStatus() == Print::PrintStatus::Idle; }, 2000));
}

TEST_F(MarkApiReader, OtherStartModesKeepMarking)
{
    activateDocument(2);
    ASSERT_EQ(api.startMark(), 0);
    results()->notifyPrintCounterListener(1);
    // Without this wait the check below would prove nothing, since a deferred stop would not have
    // had time to act.
    ASSERT_TRUE(TestSupport::runDueCalls(50)); // past the 10 ms stop of start mode 0
    EXPECT_EQ(terminal()->printStatus(), Print::PrintStatus::Printing);
}

} // namespace
} // namespace QuorvelTest
