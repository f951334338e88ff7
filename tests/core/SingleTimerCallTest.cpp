#include "core/SingleTimerCall.h"

#include "EventLoop.h"
#include "TestHome.h"

#include "core/ConsoleSingleton.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using Core::SingleTimerCall;

// Receiver of delayed calls: counts calls and notes the thread each ran in.
// Written from the receiver's thread, read from the test thread; guarded by
// its mutex.
class TimerReceiver : public QObject
{
    Q_OBJECT
public:
    //! Calls made to any receiver, the deleted ones included.
    static int allCalls() { return s_allCalls.load(); }

    int calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    QThread* callThread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_callThread;
    }

public slots:
    void slotOnTimer()
    {
        ++s_allCalls;
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls;
        m_callThread = QThread::currentThread();
    }

private:
    static std::atomic<int> s_allCalls;
    mutable std::mutex m_mutex;
    int m_calls = 0;
    QThread* m_callThread = nullptr;
};

std::atomic<int> TimerReceiver::s_allCalls{0};

namespace {

class SingleTimerCallTest : public TestSupport::TestHomeTest
{
};

TEST_F(SingleTimerCallTest, ServiceIsEnabledWithAnApplication)
{
    SingleTimerCall* timer = SingleTimerCall::instance();
    EXPECT_TRUE(timer->enable());
    timer->setEnabled(false);
    EXPECT_FALSE(timer->enable());
    timer->setEnabled(true);
    EXPECT_TRUE(timer->enable());
}

TEST_F(SingleTimerCallTest, CallsTheSlotOnceFromTheEventLoop)
{
    TimerReceiver receiver;
    SingleTimerCall::singleShot(0, &receiver, SLOT(slotOnTimer()));
    EXPECT_EQ(receiver.calls(), 0); // never synchronously
    ASSERT_TRUE(TestSupport::waitUntil([&] { return receiver.calls() == 1; }));
    EXPECT_EQ(receiver.callThread(), QThread::currentThread());
    ASSERT_TRUE(TestSupport::runDueCalls(30));
    EXPECT_EQ(receiver.calls(), 1);

    SingleTimerCall::singleShot(5, &receiver, "1slotOnTimer()");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return receiver.calls() == 2; }));
}

struct CrossThreadCase {
    const char* name;
    bool callFromOtherThread; // else from the main thread
    bool receiverInWorker;    // else in the main thread
    int ms;
};

const CrossThreadCase kCrossThreadCases[] = {
    {"otherThreadToMain", true, false, 5},
    {"otherThreadToMainNoDelay", true, false, 0},
    {"mainToWorkerNoDelay", false, true, 0},
    {"mainToWorker", false, true, 5},
    {"otherThreadToWorker", true, true, 5},
};

class SingleTimerCallThreadTest : public TestSupport::TestHomeTest,
                                  public ::testing::WithParamInterface<CrossThreadCase>
{
};

TEST_P(SingleTimerCallThreadTest, DeliveredOnceInTheReceiversThread)
{
    const CrossThreadCase& c = GetParam();
    QThread worker;
    auto* receiver = new TimerReceiver; // made before the worker starts
    if (c.receiverInWorker) {
        receiver->moveToThread(&worker);
        // started() comes once the thread's event dispatcher exists; waiting
        // for it through an atomic orders the dispatcher's set-up before our
        // posts.
        std::atomic<bool> started {false};
        QObject::connect(&worker, &QThread::started, [&started]() { started.store(true, std::memory_order_release); });
        worker.start();
        while (!started.load(std::memory_order_acquire))
            QThread::yieldCurrentThread();
    }
    QThread* expected = c.receiverInWorker ? &worker : QCoreApplication::instance()->thread();

    if (c.callFromOtherThread) {
        std::thread caller([receiver, &c]() { SingleTimerCall::singleShot(c.ms, receiver, "1slotOnTimer()"); });
        caller.join();
    } else {
        SingleTimerCall::singleShot(c.ms, receiver, "1slotOnTimer()");
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return receiver->calls() == 1; }));
    EXPECT_EQ(receiver->callThread(), expected);
    ASSERT_TRUE(TestSupport::runDueCalls(20));
    EXPECT_EQ(receiver->calls(), 1);

    if (c.receiverInWorker) {
        worker.quit();
        worker.wait();
    }
    delete receiver; // its thread has stopped (or is this one): no event can reach it any more
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleTimerCallThreadTest, ::testing::ValuesIn(kCrossThreadCases),
                         [](const ::testing::TestParamInfo<CrossThreadCase>& row) { return std::string(row.param.name); });

TEST_F(SingleTimerCallTest, DeletedReceiverIsNotCalled)
{
    const int before = TimerReceiver::allCalls();
    auto receiver = std::make_unique<TimerReceiver>();
    SingleTimerCall::singleShot(10, receiver.get(), "1slotOnTimer()");
    // From another thread the call is handed over by name; it must find the receiver gone.
    std::thread caller([target = receiver.get()] { SingleTimerCall::singleShot(0, target, "1slotOnTimer()"); });
    caller.join();
    receiver.reset();
    // A receiver that lives, due after both: once it is called, they are past.
    TimerReceiver witness;
    SingleTimerCall::singleShot(40, &witness, "1slotOnTimer()");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return witness.calls() == 1; }));
    EXPECT_EQ(TimerReceiver::allCalls() - before, 1); // the witness alone
}

TEST_F(SingleTimerCallTest, UnknownSlotOrNoReceiverIsReportedAndIgnored)
{
    TimerReceiver receiver;
    SingleTimerCall::singleShot(0, &receiver, "1noSuchSlot()");
    SingleTimerCall::singleShot(0, nullptr, "1slotOnTimer()");
    ASSERT_TRUE(TestSupport::runDueCalls());
    EXPECT_EQ(receiver.calls(), 0);
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured("SingleTimerCall::singleShot: unknown slot noSuchSlot()."));
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured("SingleTimerCall::singleShot: no receiver or slot."));
}

} // namespace

#include "SingleTimerCallTest.moc"
