// Outer keys: the first matching rule of the key word acts.
#include "DocBuilder.h"
#include "EventLoop.h"
#include "PrintFixture.h"

#include "core/OuterKey.h"
#include "laser/InfraredPreviewData.h"

using namespace Print;
using TestSupport::runDueCalls;
using TestSupport::waitUntil;

namespace {

// Stands in for a listener that is asked before an outer start. The during hook runs inside the
// callback, so a test can act while the terminal is still handling the key, and the answer goes
// back through handled only after that.
struct OuterStart : PrintOuterStartListener {
    std::function<void()> during;
    bool take = false;
    int calls = 0;
    void updatePrintOuterStartListener(bool* handled) override
    {
        ++calls;
        if (during)
            during();
        *handled = take;
    }
};

class OuterKeys : public TestSupport::PrintFixture {
public:
    void SetUp() override
    {
        PrintFixture::SetUp();
        builder.addLayer("L0");
        builder.addSquare(0, 0, 10);
        App::Application::instance().addDocument(builder.take());
    }

    void press(int key) { results()->notifyOuterKeyStatusListener(key); }
    bool startAttempted() const { return board.count("executeSetPrintCount") > 0; }
    // Counts only the switch commands whose first argument is 0. A start records 1 there, so a
    // start and a stop in the same test stay apart.
    int stopsSent() const
    {
        int n = 0;
        for (const Laser::RecordedCommand& c : board.commands("executeSwitchMark"))
            n += c.arg(0).toInt() == 0 ? 1 : 0;
        return n;
    }

    TestSupport::DocBuilder builder;
};

TEST_F(OuterKeys, StartKeyWhileIdleStarts)
{
    press(Core::StartKeyBit);
    EXPECT_TRUE(startAttempted());
}

// Both bits arrive in one word, yet only the start rule runs. Had the stop rule run too, a switch
// command with argument 0 would be recorded.
TEST_F(OuterKeys, StartBeatsStopInOneWord)
{
    press(Core::StartKeyBit | Core::StopKeyBit);
    EXPECT_TRUE(startAttempted());
    EXPECT_EQ(stopsSent(), 0);
}

TEST_F(OuterKeys, ListenerThatHandlesTheStartTakesItOver)
{
    OuterStart listener;
    listener.take = true;
    terminal()->addPrintOuterStartListener(&listener);
    press(Core::StartKeyBit);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FALSE(startAttempted());
    terminal()->removePrintOuterStartListener(&listener);
}

TEST_F(OuterKeys, SecondStartKeyDuringTheFirstIsDropped)
{
    OuterStart listener;
    // The second press is nested: it is sent from inside the listener while the first is still
    // being handled. It must not reach the listener, so calls stays at 1 and only the log line
    // shows it arrived.
    listener.during = [this] { press(Core::StartKeyBit); };
    terminal()->addPrintOuterStartListener(&listener);
    press(Core::StartKeyBit);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured(
        "PrintTerminal::updateOuterKeyStatusListener:: current outer start print running."));
    // The flag is cleared afterwards: the next key is handled again.
    listener.during = nullptr;
    press(Core::StartKeyBit);
    EXPECT_EQ(listener.calls, 2);
    terminal()->removePrintOuterStartListener(&listener);
}

TEST_F(OuterKeys, StartKeyWhilePrintingDoesNothing)
{
    // The status is set directly, without a real start, so the board has no start command on
    // record and any attempt would come from the key press.
    terminal()->setPrintStatus(PrintStatus::Printing);
    press(Core::StartKeyBit);
    EXPECT_FALSE(startAttempted());
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Printing);
}

TEST_F(OuterKeys, StartKeyDuringPreviewStopsThenStartsTenMsLater)
{
    ASSERT_TRUE(terminal()->startInfraredPreview(false));
    ASSERT_EQ(terminal()->printStatus(), PrintStatus::InfraredPreview);
    press(Core::StartKeyBit);
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Idle);
    EXPECT_EQ(stopsSent(), 1);
    // The stop takes effect inside the key press, but the start is deferred. Right after press()
    // returns, the terminal is idle with one stop sent and no start yet, so the start has to be
    // awaited through the event loop.
    EXPECT_FALSE(startAttempted());
    EXPECT_TRUE(waitUntil([&] { return startAttempted(); }, 2000));
}

TEST_F(OuterKeys, StopKeyStopsAndPreviewKeyPreviews)
{
    terminal()->setPrintStatus(PrintStatus::Printing);
    press(Core::StopKeyBit);
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Idle);
    EXPECT_EQ(stopsSent(), 1);

    press(Core::InfraredKeyBit);
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::InfraredPreview);
    const Laser::InfraredPreviewData last =
        board.lastCommand("executeInfraredPreview").arg(0).value<Laser::InfraredPreviewData>();
    EXPECT_TRUE(last.isStart());
}

TEST_F(OuterKeys, ForbidBitStopsOnlyWhilePrinting)
{
    press(Core::ForbidMarkBit);
    // The event loop has to run beyond the delay here. Checked at once, the stop count would be 0
    // even if a stop were still pending.
    ASSERT_TRUE(runDueCalls(80)); // past the 50 ms key-bit stop
    EXPECT_EQ(stopsSent(), 0);

    terminal()->setPrintStatus(PrintStatus::Printing);
    press(Core::ForbidMarkBit);
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Printing); // 50 ms later, not at once
    EXPECT_TRUE(waitUntil([&] { return terminal()->printStatus() == PrintStatus::Idle; }, 2000));
}

} // namespace
