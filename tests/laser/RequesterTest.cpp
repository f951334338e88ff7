// Result records, document requests, extension-axis results and laser status
// reach their listeners from a board thread.

#include "EventLoop.h"
#include "laser/CmdRequestDocWin.h"
#include "laser/CmdRequestPrintResultWin.h"
#include "laser/ExtendMoveResult.h"
#include "laser/ExtendMoveResultNotifier.h"
#include "laser/LaserConfig.h"
#include "laser/LaserStatusControler.h"
#include "laser/LaserStatusListener.h"
#include "laser/PrintResultNotifier.h"
#include "laser/RequestDocumentListener.h"

#include <atomic>
#include <mutex>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace Laser;

// Written by the delivering thread, read by the test thread; guarded by mutex.
class ResultCollector : public PrintResultNotifier
{
public:
    // Runs in whichever thread delivers the record, so it only stores the data under the lock and
    // leaves the checking to the test thread.
    void updatePrintResultNotifier(const PrintResultData& result) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        counts.push_back(result.printCount());
        threads.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so a test can look at the counts while a board thread is
    // still delivering.
    std::vector<int> receivedCounts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return counts;
    }
    std::mutex mutex;
    std::vector<int> counts;
    std::vector<std::thread::id> threads;
};

// Counterpart of ResultCollector for document requests; tests reading serials while a board thread
// runs must take the mutex themselves.
class RequestCollector : public RequestDocumentListener
{
public:
    void updateRequestDocumentListener(const DocumentSerialNumber& serial) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        serials.push_back(serial.index());
        threads.push_back(std::this_thread::get_id());
    }
    std::mutex mutex;
    std::vector<int> serials;
    std::vector<std::thread::id> threads;
};

// Builds a record in which only the print count differs from the default.
PrintResultData result(int printCount)
{
    PrintResultData r;
    r.setPrintCount(printCount);
    return r;
}

// Gives each test a fresh requester, so counters and listeners do not carry over. The pointer is
// valid from init() until destruct() in TearDown.
class PrintResultRequesterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // init() has to come first, because instance() returns null as long as nothing has been
        // created.
        CmdRequestPrintResultWin::init();
        requester = CmdRequestPrintResultWin::instance();
    }
    void TearDown() override { CmdRequestPrintResultWin::destruct(); }
    CmdRequestPrintResultWin* requester = nullptr;
};

TEST_F(PrintResultRequesterTest, DeliversFromBoardThreadInOrder)
{
    ResultCollector a;
    ResultCollector b;
    requester->appendListener(&a);
    // If the second registration counted, listener a would receive {1, 1, 2, 2, 3, 3} instead of
    // {1, 2, 3}. The null pointer after it must be ignored as well, or the first delivery would
    // fail.
    requester->appendListener(&a); // duplicate ignored
    requester->appendListener(nullptr);
    requester->appendListener(&b);
    std::thread::id boardThread;
    std::thread board([&] {
        boardThread = std::this_thread::get_id();
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(CmdRequestPrintResultWin::post(result(i)));
    });
    // After the join no other thread touches the collectors, which is why a.threads can be read
    // below without the lock.
    board.join();
    EXPECT_EQ(a.receivedCounts(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b.receivedCounts(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.threads.front(), boardThread); // called in the delivering thread
    EXPECT_EQ(requester->lastResult().printCount(), 3);
    // The listeners live on the stack and are destroyed before TearDown ends the requester, so
    // they have to be taken out of its list first.
    requester->removeListener(&a);
    requester->removeListener(&b);
}

// A sequence of records and the number of finished marks that should be counted from it.
struct CountingCase
{
    const char* name;
    int base;                 // print count base set before the records
    std::vector<int> counts;  // printCount of the delivered records
    int finished;             // expected printFinishedCount
};

// Reuses the requester fixture and adds the table row as parameter.
class FinishedCountTest : public PrintResultRequesterTest, public ::testing::WithParamInterface<CountingCase>
{
};

TEST_P(FinishedCountTest, CountsTheRiseOfThePrintCount)
{
    const CountingCase& c = GetParam();
    // The base is the count against which the first record is measured. The finished count is then
    // cleared, so the expected total comes from the records alone.
    requester->setPrintCountBase(c.base);
    requester->resetFinishedCount();
    for (int n : c.counts)
        requester->deliver(result(n));
    EXPECT_EQ(requester->printFinishedCount(), c.finished);
}

// Each record adds its rise over the previous count, and a fall adds nothing but becomes the new
// reference. For counterRestarted, 5 adds 5, 0 adds nothing and 2 adds 2, giving 7. For jump, 13
// against the base of 10 adds 3.
const CountingCase kCounting[] = {
    // one mark at a time
    {"stepByStep", 0, {1, 2, 3}, 3},
    // several marks between two records
    {"jump", 10, {13}, 3},
    // a record repeating the count (e.g. a key change) adds nothing
    {"repeatedCount", 0, {1, 1, 1}, 1},
    // the board's counter restarted: counting goes on from the new value
    {"counterRestarted", 0, {5, 0, 2}, 7},
    // below the base nothing is counted
    {"belowBase", 20, {5}, 0},
};

INSTANTIATE_TEST_SUITE_P(Counting, FinishedCountTest, ::testing::ValuesIn(kCounting),
                         [](const ::testing::TestParamInfo<CountingCase>& row) { return row.param.name; });

// Ignoring stops only the calls to listeners. Record 1 is counted but not kept for later, so after
// notification is switched on again the listener sees record 2 alone.
TEST_F(PrintResultRequesterTest, IgnoredNotificationsAreStillCounted)
{
    ResultCollector a;
    requester->appendListener(&a);
    requester->setNotifyIgnored(true);
    EXPECT_TRUE(requester->isNotifyIgnored());
    requester->deliver(result(1));
    EXPECT_TRUE(a.receivedCounts().empty());
    EXPECT_EQ(requester->printFinishedCount(), 1);
    requester->setNotifyIgnored(false);
    requester->deliver(result(2));
    EXPECT_EQ(a.receivedCounts(), std::vector<int>{2});
    requester->removeListener(&a);
}

// Once removeListener has returned, a board thread delivering at the same
// time never calls the listener again.
TEST_F(PrintResultRequesterTest, RemovalWaitsForDeliveryInProgress)
{
    ResultCollector a;
    requester->appendListener(&a);
    // Atomic because the test thread sets it while the board thread reads it in its loop.
    std::atomic<bool> stop{false};
    std::thread board([&] {
        int n = 0;
        while (!stop.load())
            CmdRequestPrintResultWin::post(result(++n));
    });
    // Waiting for five records makes sure that the board thread is in the middle of posting when
    // the listener is removed.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return a.receivedCounts().size() >= 5; }));
    requester->removeListener(&a);
    // This count is final only because removeListener() waits for a call in progress; if it
    // returned early, one more record could arrive after the size was read.
    const size_t seen = a.receivedCounts().size();
    // Leaves the board thread time to post many more records, so that a listener still being
    // called would show up as a larger count.
    TestSupport::spinFor(20);
    EXPECT_EQ(a.receivedCounts().size(), seen);
    stop = true;
    board.join();
}

// A listener may remove itself while it is being called.
class SelfRemovingListener : public PrintResultNotifier
{
public:
    void updatePrintResultNotifier(const PrintResultData&) override
    {
        ++calls;
        // The removal happens inside a delivery on the same thread. If it waited for that delivery
        // to end as it does for other threads, it would never return.
        CmdRequestPrintResultWin::instance()->removeListener(this);
    }
    int calls = 0;
};

// The self-removing listener stands before the other one, so the test also shows that shrinking
// the list during a pass does not skip the next listener: it still gets record 1.
TEST_F(PrintResultRequesterTest, ListenerMayRemoveItselfDuringTheCall)
{
    SelfRemovingListener self;
    ResultCollector after;
    requester->appendListener(&self);
    requester->appendListener(&after);
    requester->deliver(result(1));
    requester->deliver(result(2));
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(after.receivedCounts(), (std::vector<int>{1, 2}));
    requester->removeListener(&after);
}

TEST(PrintResultRequesterLifetime, PostWithoutInstanceAndReinit)
{
    // Clears any instance left over from elsewhere, and shows that destruct() may be called when
    // there is none.
    CmdRequestPrintResultWin::destruct();
    EXPECT_EQ(CmdRequestPrintResultWin::instance(), nullptr);
    // Posting with no instance reports false, which tells the board thread that nobody took the
    // record.
    EXPECT_FALSE(CmdRequestPrintResultWin::post(result(1)));
    CmdRequestPrintResultWin::init();
    CmdRequestPrintResultWin* first = CmdRequestPrintResultWin::instance();
    CmdRequestPrintResultWin::init(); // keeps the existing instance
    EXPECT_EQ(CmdRequestPrintResultWin::instance(), first);
    // The record type must be known to Qt's meta type system under its full name, which queued
    // signals and slots need in order to copy it between threads.
    EXPECT_TRUE(QMetaType::type("Laser::PrintResultData") != QMetaType::UnknownType);
    CmdRequestPrintResultWin::destruct();
}

TEST(DocumentRequester, DeliversFromBoardThreadAndDeletingIsSafe)
{
    CmdRequestDocWin::init();
    CmdRequestDocWin* requests = CmdRequestDocWin::instance();
    ASSERT_NE(requests, nullptr);
    RequestCollector listener;
    requests->addRequestDocumentListener(&listener);
    // Registered twice on purpose; each serial must still arrive once, giving {1, 2}.
    requests->addRequestDocumentListener(&listener);
    std::thread::id boardThread;
    std::thread board([&] {
        boardThread = std::this_thread::get_id();
        EXPECT_TRUE(CmdRequestDocWin::post(DocumentSerialNumber(1)));
        EXPECT_TRUE(CmdRequestDocWin::post(DocumentSerialNumber(2)));
    });
    board.join();
    EXPECT_EQ(listener.serials, (std::vector<int>{1, 2}));
    EXPECT_EQ(listener.threads.back(), boardThread);
    EXPECT_EQ(requests->requestCount(), 2);

    // The owner deletes the instance (as the print controller does); requests then go nowhere.
    delete requests;
    EXPECT_EQ(CmdRequestDocWin::instance(), nullptr);
    EXPECT_FALSE(CmdRequestDocWin::post(DocumentSerialNumber(3)));
    CmdRequestDocWin::init();
    EXPECT_NE(CmdRequestDocWin::instance(), nullptr);
    // The new instance starts from nothing. It has neither the old count of 2 nor the old
    // listener, which therefore stays at two serials.
    EXPECT_EQ(CmdRequestDocWin::instance()->requestCount(), 0);
    CmdRequestDocWin::destruct();
    EXPECT_EQ(CmdRequestDocWin::instance(), nullptr);
    EXPECT_EQ(listener.serials.size(), 2u);
}

// Deleting the instance while a board thread keeps posting never lets a
// request reach a deleted instance.
TEST(DocumentRequester, DeleteWhileBoardThreadPosts)
{
    CmdRequestDocWin::init();
    // Declared before the thread is started and joined within the same scope, so the listener
    // outlives every call that the board thread can cause.
    RequestCollector listener;
    CmdRequestDocWin::instance()->addRequestDocumentListener(&listener);
    std::atomic<bool> stop{false};
    std::thread board([&] {
        int n = 0;
        while (!stop.load())
            CmdRequestDocWin::post(DocumentSerialNumber(++n));
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // The board thread may be appending at this moment, so the size has to be read under the
        // listener's own lock.
        std::lock_guard<std::mutex> lock(listener.mutex);
        return listener.serials.size() >= 3;
    }));
    // The listener is not removed first and the thread is still posting. The deletion has to wait
    // for a request being delivered, and later posts find no instance and return false.
    delete CmdRequestDocWin::instance();
    stop = true;
    board.join();
    EXPECT_EQ(CmdRequestDocWin::instance(), nullptr);
}

// Stores the move count of each extension-axis result; reads without the lock are fine once the
// posting thread has been joined.
class ExtendCollector : public ExtendMoveResultNotifier
{
public:
    void updateExtendMoveResultNotifier(const ExtendMoveResultData& data) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        counts.push_back(data.moveCount());
    }
    std::mutex mutex;
    std::vector<int> counts;
};

// Unlike the requesters above, several ExtendMoveResult objects can exist at once. The static
// post() passes the data to each live one and returns how many it reached.
TEST(ExtendMoveResult, PostReachesLiveObjectsOnly)
{
    QObject parent;
    auto* first = new ExtendMoveResult(&parent);
    auto* second = new ExtendMoveResult(&parent);
    ExtendCollector a;
    ExtendCollector b;
    first->appendListener(&a);
    first->appendListener(&a);
    second->appendListener(&b);
    ExtendMoveResultData data;
    data.setMoveCount(4);
    int reached = 0;
    // reached is written by the board thread and read only after the join, so a plain int is
    // enough.
    std::thread board([&] { reached = ExtendMoveResult::post(data); });
    board.join();
    EXPECT_EQ(reached, 2);
    EXPECT_EQ(a.counts, std::vector<int>{4});
    EXPECT_EQ(first->lastResult(), data);
    // Deleting a child also takes it out of its parent, so parent will not delete it a second
    // time.
    delete second;
    second = nullptr;
    first->removeListener(&a);
    // The first object has no listener left but is still counted, so the result is the number of
    // objects and not of listeners. Neither collector gets another entry.
    EXPECT_EQ(ExtendMoveResult::post(data), 1);
    EXPECT_EQ(a.counts.size(), 1u);
    EXPECT_EQ(b.counts.size(), 1u);
}

// Has no mutex, unlike the collectors above, because its calls are expected on the main thread,
// the same one that reads them. The recorded thread ids confirm this.
class StatusCollector : public LaserStatusListener
{
public:
    void updateLaserStatusListener(bool ok, const QString& message) override
    {
        calls.push_back({ok, message});
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::pair<bool, QString>> calls;
    std::vector<std::thread::id> threads;
};

// Status changes reported from a board thread reach the laser status
// listeners later on the main thread, once per change.
TEST(LaserStatusControler, NotifiesChangesOnTheMainThread)
{
    LaserStatusControler controller;
    // Installs the local controller as the global instance for the duration of this test.
    LaserStatusControler::setInstance(&controller);
    StatusCollector listener;
    LaserConfig::instance()->addLaserStatusListener(&listener);

    std::thread board([&] {
        // The return value is false whether or not the status changed, so it says nothing about a
        // notification being sent. The second call repeats status 1 and must not cause one.
        EXPECT_FALSE(controller.asyncNotifyLaserStatusListener(1)); // never taken over
        EXPECT_FALSE(controller.asyncNotifyLaserStatusListener(1)); // no change
    });
    board.join();
    // The board thread has finished by now, yet nothing has arrived, because the notification
    // waits in the event queue until the main thread processes it.
    EXPECT_TRUE(listener.calls.empty()); // not before the event loop runs
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !listener.calls.empty(); }));
    EXPECT_FALSE(listener.calls.front().first);
    EXPECT_EQ(listener.calls.front().second, QStringLiteral("laser alarm 1: over temperature"));
    EXPECT_EQ(listener.threads.front(), std::this_thread::get_id());

    // Going back to 0 is a change as well and is reported with ok set to true.
    controller.asyncNotifyLaserStatusListener(0);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return listener.calls.size() == 2; }));
    EXPECT_TRUE(listener.calls.back().first);
    // Runs the event loop a little longer so that a surplus notification, for example from the
    // repeated status 1, would make the size exceed 2.
    TestSupport::spinFor(10);
    EXPECT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(controller.lastStatus(), 0);

    // Both the listener and the controller are local objects, while LaserConfig and the instance
    // pointer outlive the test, so both links have to be cut before this scope ends.
    LaserConfig::instance()->removeLaserStatusListener(&listener);
    LaserStatusControler::resetInstance();
}

TEST(LaserStatusControler, InstanceCanBeReplacedOrRemoved)
{
    LaserStatusControler* builtIn = LaserStatusControler::instance();
    ASSERT_NE(builtIn, nullptr);
    // Null is a valid setting and means that there is no controller, so callers of instance() have
    // to check for it.
    LaserStatusControler::setInstance(nullptr);
    EXPECT_EQ(LaserStatusControler::instance(), nullptr);
    LaserStatusControler::resetInstance();
    // resetInstance() brings back the same built-in object rather than creating a new one, so
    // pointers to it obtained earlier stay usable.
    EXPECT_EQ(LaserStatusControler::instance(), builtIn);
    EXPECT_EQ(LaserStatusControler::statusText(0), QStringLiteral("laser ok"));
    // Status 6 yields two alarm texts joined by a comma, where status 1 in the test above gives a
    // single one, so one status number can report several alarms.
    EXPECT_EQ(LaserStatusControler::statusText(6), QStringLiteral("laser alarm 6: power supply fault, not ready"));
}

} // namespace
