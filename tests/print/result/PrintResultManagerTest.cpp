#include "PrintFixture.h"
#include "EventLoop.h"

#include "core/OuterKey.h"
#include "laser/CmdRequestPrintResultWin.h"
#include "laser/LaserConfig.h"

#include <QThread>

using namespace Print;
using TestSupport::PrintFixture;
using TestSupport::runDueCalls;
using TestSupport::waitUntil;

namespace {

// Collects the marks added by each notification, not the running total.
struct Counter : PrintCounterListener {
    QList<int> seen;
    void updatePrintCounterListener(int count) override { seen.append(count); }
};

// Collects the absolute print count of each result, so a record of 11 shows up as 11 here and as 1
// in Counter.
struct Results : PrintResultListener {
    QList<int> counts;
    void updatePrintResultListener(const Laser::PrintResultData& r) override { counts.append(r.printCount()); }
};

// Records key words and, if order is given, also its name in a list shared by several listeners,
// which shows who was called first. A null order turns that part off.
struct Keys : OuterKeyStatusListener {
    Keys(QStringList* order, QString name) : order(order), name(std::move(name)) {}
    QList<int> seen;
    QStringList* order;
    QString name;
    void updateOuterKeyStatusListener(int key) override
    {
        seen.append(key);
        if (order)
            order->append(name);
    }
};

Laser::PrintResultData record(int count, int key = 0)
{
    Laser::PrintResultData r;
    r.setPrintCount(count);
    r.setKeyStatus(key);
    return r;
}

// Puts recording listeners in the terminal's place, so that a test sees the manager's output
// without the terminal reacting to it.
class PrintResultManagerTest : public PrintFixture {
protected:
    void SetUp() override
    {
        // Must come first: the manager and terminal used below belong to the base fixture.
        PrintFixture::SetUp();
        // The terminal listens too; these tests watch the manager's own output.
        results()->removePrintCounterListener(terminal());
        results()->removePrintResultListener(terminal());
        results()->removeOuterKeyStatusListener(terminal());
        results()->addPrintCounterListener(&counter);
        results()->addPrintResultListener(&resultsSeen);
        results()->addOuterKeyStatusListener(&keys);
        // The baseline for the first difference: a record of 11 then means one mark.
        results()->resetPrintCount(10);
    }

    void TearDown() override
    {
        // The manager was given the addresses of members of this fixture, so they are taken out
        // before the members are destroyed.
        results()->removePrintCounterListener(&counter);
        results()->removePrintResultListener(&resultsSeen);
        results()->removeOuterKeyStatusListener(&keys);
        PrintFixture::TearDown();
    }

    //! A record from the board, then its deferred deliveries.
    void deliver(const Laser::PrintResultData& r)
    {
        // Only hands the record in; the listeners are called when the due calls run.
        results()->updatePrintResultNotifier(r);
        ASSERT_TRUE(runDueCalls());
    }

    Counter counter;
    Results resultsSeen;
    Keys keys{nullptr, "keys"};
};

// One record against baseline 10, with everything it should cause. An empty list means that no
// such notification may come.
struct RecordRow {
    const char* name;
    int newCount;
    int key;
    bool printing;
    QList<int> counts;   // counter notifications
    int results;         // result notifications
    int storedCount;     // baseline afterwards
    QList<int> keyWords; // key status notifications
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const RecordRow& row, std::ostream* os) { *os << row.name; }


class RecordRules : public PrintResultManagerTest, public ::testing::WithParamInterface<RecordRow> {};

TEST_P(RecordRules, FromBaselineTen)
{
    const RecordRow& row = GetParam();
    // Has to precede the record, because a record counts for the run that is on when it arrives,
    // not when it is delivered.
    if (row.printing)
        terminal()->setPrintStatus(PrintStatus::Printing);
    deliver(record(row.newCount, row.key));
    EXPECT_EQ(counter.seen, row.counts);
    EXPECT_EQ(resultsSeen.counts.size(), row.results);
    // The stored count is the baseline for the next difference, so it shows whether the record was
    // taken or passed over.
    EXPECT_EQ(results()->resultData().printCount(), row.storedCount);
    EXPECT_EQ(keys.seen, row.keyWords);
}

// The difference decides. With a key, 11 - 10 = 1 is still counted and stored, but 13 - 10 = 3
// gives way to the key: no count, no result, baseline left at 10. A difference of 0 or -3 yields a
// result without a count, and the baseline follows down to 7. Bit 32 is reported as a key word and
// not stored, while bit 4 does not make the record a key event.
INSTANTIATE_TEST_SUITE_P(Rows, RecordRules,
    ::testing::Values(
        //         name                    new key printing counts  results stored keys
        RecordRow{"one_mark",               11, 0, true,  {1},     1,      11,    {}},
        RecordRow{"three_marks",            13, 0, true,  {3},     1,      13,    {}},
        RecordRow{"key_beats_count",        13, 1, true,  {},      0,      10,    {1}},
        RecordRow{"one_mark_with_stop_key", 11, 2, true,  {1},     1,      11,    {2}},
        RecordRow{"one_mark_with_start_key",11, 1, true,  {1},     1,      11,    {1}},
        RecordRow{"not_printing",           11, 0, false, {},      1,      11,    {}},
        RecordRow{"count_goes_down",         7, 0, true,  {},      1,       7,    {}},
        RecordRow{"same_count",             10, 0, true,  {},      1,      10,    {}},
        RecordRow{"trigger_input_only",     10, 32, true, {},      0,      10,    {32}},
        RecordRow{"forbid_bit_is_no_key",   10, 4, true,  {},      1,      10,    {}}),
    [](const ::testing::TestParamInfo<RecordRow>& row) { return std::string(row.param.name); });

// A second init keeps the instance and its listeners: a second manager
// would take the board's results beside the first.
TEST_F(PrintResultManagerTest, ASecondInitKeepsTheOneInstance)
{
    Print::PrintResultManager* first = results();
    Print::PrintResultManager::init();
    EXPECT_EQ(results(), first);
}

TEST_F(PrintResultManagerTest, KeyEventRecordIsNotStoredSoTheNextDiffUsesTheOldBaseline)
{
    terminal()->setPrintStatus(PrintStatus::Printing);
    deliver(record(13, Core::StartKeyBit));
    // 14 - 10 = 4: had the key record's 13 been stored, this would give 1.
    deliver(record(14));
    EXPECT_EQ(counter.seen, QList<int>{4});
}

// A record that came while idle is no mark of the run that starts before it
// is delivered.
TEST_F(PrintResultManagerTest, RecordFromBeforeTheRunIsNotCountedInIt)
{
    // Arrives while idle; the status changes to Printing before the delivery.
    results()->updatePrintResultNotifier(record(11));
    terminal()->setPrintStatus(PrintStatus::Printing);
    ASSERT_TRUE(runDueCalls());
    EXPECT_TRUE(counter.seen.isEmpty());
    // The result is still reported and 11 becomes the baseline, which is why the record of 12
    // below counts as one mark and not two.
    EXPECT_EQ(resultsSeen.counts, QList<int>{11});

    deliver(record(12));
    EXPECT_EQ(counter.seen, QList<int>{1});
}

// Counts belong to the run that was counting when they came: one that came
// during a run is dropped when the run ends before it is delivered, and not
// counted in the next run either.
TEST_F(PrintResultManagerTest, CountOfAnEndedRunIsNotDelivered)
{
    terminal()->setPrintStatus(PrintStatus::Printing);
    results()->updatePrintResultNotifier(record(11));
    // The status is Printing both when the record arrives and when it is delivered, so comparing
    // the status alone would let the count through. The manager has to tell the two runs apart.
    terminal()->setPrintStatus(PrintStatus::Idle);
    terminal()->setPrintStatus(PrintStatus::Printing);
    ASSERT_TRUE(runDueCalls());
    EXPECT_TRUE(counter.seen.isEmpty());
}

TEST_F(PrintResultManagerTest, ForbidBitFollowsEveryProcessedRecord)
{
    Core::Settings* settings = Core::Settings::instance();
    deliver(record(10, Core::ForbidMarkBit));
    EXPECT_TRUE(settings->runValue(Core::RunValue::ioForbidMarkLock).toBool());
    deliver(record(10, 0));
    EXPECT_FALSE(settings->runValue(Core::RunValue::ioForbidMarkLock).toBool());
}

TEST_F(PrintResultManagerTest, HeldStartKeyReleasedSendsStopKey)
{
    Core::Settings* settings = Core::Settings::instance();
    Laser::LaserConfig* config = Laser::LaserConfig::instance();
    Laser::IOConfigParams io = config->ioConfigParams();
    io.setKeyPressStartMarkMode(1);
    config->setIOConfigParams(io);

    deliver(record(10, Core::StartKeyBit));
    EXPECT_TRUE(settings->runValue(Core::RunValue::startPrintOuterKeyState).toBool());
    ASSERT_EQ(keys.seen, QList<int>{Core::StartKeyBit});

    // Released with no mark finished: warning line and a stop key.
    deliver(record(10, 0));
    EXPECT_FALSE(settings->runValue(Core::RunValue::startPrintOuterKeyState).toBool());
    ASSERT_EQ(keys.seen.size(), 2);
    EXPECT_TRUE(Core::isStopPrintOuterKey(keys.seen.at(1)));
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured(
        "PrintResultManager::slotOnPrintResultChanged:: send stop print outer key."));
}

TEST_F(PrintResultManagerTest, HeldStartKeyReleasedWithOneMarkCountsAndStopsWithoutWarning)
{
    Core::Settings* settings = Core::Settings::instance();
    settings->setRunValue(Core::RunValue::startPrintOuterKeyState, true);
    terminal()->setPrintStatus(PrintStatus::Printing);
    deliver(record(11, 0));
    EXPECT_EQ(counter.seen, QList<int>{1});
    ASSERT_EQ(keys.seen.size(), 1);
    EXPECT_TRUE(Core::isStopPrintOuterKey(keys.seen.at(0)));
    EXPECT_FALSE(settings->runValue(Core::RunValue::startPrintOuterKeyState).toBool());
    EXPECT_FALSE(Core::ConsoleSingleton::instance()->hasCaptured(
        "PrintResultManager::slotOnPrintResultChanged:: send stop print outer key."));
}

TEST_F(PrintResultManagerTest, KeyListenersRunLastRegisteredFirst)
{
    QStringList order;
    Keys a(&order, "A"), b(&order, "B");
    results()->removeOuterKeyStatusListener(&keys);
    results()->addOuterKeyStatusListener(&a);
    results()->addOuterKeyStatusListener(&b);
    // Adding a second time has no effect. A duplicate entry would give A, B, A, and moving it to
    // the end would give A, B.
    results()->addOuterKeyStatusListener(&a);
    results()->notifyOuterKeyStatusListener(2);
    EXPECT_EQ(order, (QStringList{"B", "A"}));
    // Both are locals, so they must leave the manager before the test returns.
    results()->removeOuterKeyStatusListener(&a);
    results()->removeOuterKeyStatusListener(&b);
}

// A key listener that removes an earlier one while it is being told: the walk
// from the last to the first went back over it and told it twice.
TEST_F(PrintResultManagerTest, KeyListenerRemovingAnotherWhileToldIsToldOnce)
{
    QStringList order;
    Keys a(&order, "A"), b(&order, "B");
    struct Leaver : OuterKeyStatusListener {
        PrintResultManager* results;
        OuterKeyStatusListener* other;
        QStringList* order;
        void updateOuterKeyStatusListener(int) override
        {
            order->append("C");
            results->removeOuterKeyStatusListener(other);
        }
    } c;
    c.results = results();
    c.other = &b;
    c.order = &order;
    results()->removeOuterKeyStatusListener(&keys);
    results()->addOuterKeyStatusListener(&a);
    results()->addOuterKeyStatusListener(&b);
    results()->addOuterKeyStatusListener(&c);
    results()->notifyOuterKeyStatusListener(2);
    EXPECT_EQ(order, (QStringList{"C", "A"}));
    results()->removeOuterKeyStatusListener(&a);
    results()->removeOuterKeyStatusListener(&c);
}

// A caller that must be heard before the controller takes the front of the
// counter list without moving the others: the progress journal of vxmark
// used to remove and re-add the controller, which put it behind every
// listener registered after it.
TEST_F(PrintResultManagerTest, PrependedCounterListenerIsHeardFirstAndTheOthersKeepTheirPlace)
{
    struct Named : PrintCounterListener {
        Named(QStringList* order, QString name) : order(order), name(std::move(name)) {}
        QStringList* order;
        QString name;
        void updatePrintCounterListener(int) override { order->append(name); }
    };
    QStringList order;
    Named controller(&order, "controller"), reader(&order, "reader"), ahead(&order, "ahead"), after(&order, "after");
    results()->removePrintCounterListener(&counter);
    results()->addPrintCounterListener(&controller);
    results()->addPrintCounterListener(&reader);
    results()->prependPrintCounterListener(&ahead);
    results()->prependPrintCounterListener(&ahead); // already in: stays where it is
    results()->addPrintCounterListener(&after);
    results()->notifyPrintCounterListener(1);
    EXPECT_EQ(order, (QStringList{"ahead", "controller", "reader", "after"}));
    for (Named* l : {&controller, &reader, &ahead, &after})
        results()->removePrintCounterListener(l);
}

TEST_F(PrintResultManagerTest, EnableFlagAndSimulationSwitch)
{
    results()->setEnable(false);
    EXPECT_TRUE(results()->isEnable());
    results()->setEnable(true);

    // With simulation disabled, startSimulate does nothing; the same call works once it is
    // enabled.
    results()->setEnableSimulate(false);
    results()->startSimulate();
    EXPECT_FALSE(results()->isSimulating());
    results()->setEnableSimulate(true);
    results()->startSimulate();
    EXPECT_TRUE(results()->isSimulating());
    results()->stopSimulate();
    EXPECT_FALSE(results()->isSimulating());
}

// The print count stays at the baseline, so the flag is raised by the special count alone and
// stays up until it is reset.
TEST_F(PrintResultManagerTest, SpecialCountChangeFlag)
{
    Laser::PrintResultData r = record(10);
    r.setSpecialCount(5);
    deliver(r);
    EXPECT_TRUE(results()->isSpecialCountChanged());
    results()->resetSpecialCount();
    EXPECT_FALSE(results()->isSpecialCountChanged());
}

// Records come from the board library's thread; counts must reach the
// listeners in the main thread, all of them, in order.
TEST_F(PrintResultManagerTest, RecordsFromAnotherThreadAreDeliveredInTheMainThreadWithoutLoss)
{
    terminal()->setPrintStatus(PrintStatus::Printing);
    QThread* mainThread = QThread::currentThread();
    // The flag only ever goes from true to false, so a single call in a wrong thread is still
    // visible at the end.
    struct ThreadCheck : PrintCounterListener {
        QThread* expected = nullptr;
        bool allInMain = true;
        void updatePrintCounterListener(int) override { allInMain = allInMain && QThread::currentThread() == expected; }
    } check;
    check.expected = mainThread;
    results()->addPrintCounterListener(&check);

    const int records = 200;
    QThread* sender = QThread::create([&] {
        // Goes through the board command object, from this worker thread. For i = 6 the count is
        // 16 and for i = 7 it is 18, a step of 2; the last record carries 10 + 200 + 28 = 238.
        for (int i = 1; i <= records; ++i)
            Laser::CmdRequestPrintResultWin::instance()->deliver(record(10 + i + i / 7)); // deltas of 1, and 2 at every seventh
    });
    sender->start();
    ASSERT_TRUE(waitUntil([&] { return sender->isFinished(); }, 10000));
    // A QThread may be deleted only once it has finished, hence the wait before it.
    delete sender;

    auto total = [&] {
        int sum = 0;
        for (int c : counter.seen)
            sum += c;
        return sum;
    };
    // The notified differences must add up to the growth of the stored count, so a count dropped
    // or delivered twice breaks the equality.
    const int expected = results()->resultData().printCount() - 10;
    EXPECT_TRUE(waitUntil([&] { return total() >= expected; }, 10000));
    // The wait above stops as soon as the sum is reached. Running what is still due gives a
    // surplus count the chance to appear before the exact comparison.
    ASSERT_TRUE(runDueCalls());
    EXPECT_EQ(total(), expected);
    EXPECT_TRUE(check.allInMain);
    // The listener is a local, so it is taken out before it goes out of scope.
    results()->removePrintCounterListener(&check);
}

} // namespace
