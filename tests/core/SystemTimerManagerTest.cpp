/*
 * Checks how the timer manager registers, ticks and drops its listeners, using two that count
 * their calls. The fixture shortens the interval so that ticks arrive quickly while a test runs
 * the event loop. The manager is shared between tests, so TearDown takes both listeners off it and
 * sets the interval to 1000.
 */
#include "core/SystemTimerManager.h"

#include "core/SystemTimerListener.h"

#include "EventLoop.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

using Core::SystemTimerManager;

namespace {

// Ticked in the main thread only; the counters are atomics for the reads of
// the test thread (the same thread here, but kept simple for TSan).
class CountingListener : public Core::SystemTimerListener
{
public:
    void updateSystemTimerListener() override
    {
        ++ticks;
        mainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (onTick)
            onTick();
    }

    std::atomic<int> ticks {0};
    std::atomic<bool> mainThread {false};
    std::function<void()> onTick;
};

class SystemTimerManagerTest : public TestSupport::TestHomeTest
{
protected:
    void SetUp() override
    {
        TestHomeTest::SetUp();
        manager->setIntervalMs(5);
    }
    // The listeners are fixture members and the manager outlives them, so they must be
    // unregistered before the fixture is destroyed.
    void TearDown() override
    {
        manager->removeSystemTimerListener(&a);
        manager->removeSystemTimerListener(&b);
        manager->setIntervalMs(1000);
    }

    SystemTimerManager* manager = SystemTimerManager::instance();
    CountingListener a;
    CountingListener b;
};

TEST_F(SystemTimerManagerTest, TicksRegisteredListenersUntilRemoved)
{
    EXPECT_EQ(SystemTimerManager::instance(), manager);
    manager->addSystemTimerListener(&a);
    manager->addSystemTimerListener(&a); // once only
    ASSERT_TRUE(TestSupport::waitUntil([&] { return a.ticks >= 2; }));
    EXPECT_TRUE(a.mainThread);

    // One removal must undo both additions: a duplicate entry left behind would go on ticking and
    // push the count past seen.
    manager->removeSystemTimerListener(&a);
    const int seen = a.ticks;
    ASSERT_TRUE(TestSupport::runDueCalls(30));
    EXPECT_EQ(a.ticks, seen);
}

TEST_F(SystemTimerManagerTest, ListenerRemovedDuringATickIsNotCalled)
{
    // Each callback removes the other listener. When a runs first, b is still registered as the
    // pass begins, yet must be skipped.
    a.onTick = [this]() { manager->removeSystemTimerListener(&b); };
    b.onTick = [this]() { manager->removeSystemTimerListener(&a); };
    manager->addSystemTimerListener(&a);
    manager->addSystemTimerListener(&b);
    // A direct call gives exactly one pass without the event loop, so the counts can be exact.
    manager->tick();
    EXPECT_EQ(a.ticks, 1);
    EXPECT_EQ(b.ticks, 0);
    EXPECT_FALSE(manager->hasSystemTimerListener(&b));
}

TEST_F(SystemTimerManagerTest, RegistrationFromAnotherThreadTicksInTheMainThread)
{
    std::thread other([this]() { manager->addSystemTimerListener(&a); });
    other.join();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return a.ticks >= 1; }));
    EXPECT_TRUE(a.mainThread);
}

} // namespace
