// A generator paused before a synchronised entity: requests keep answering
// from the queue, and the generator goes on only once the queue is empty and
// the board reports its FIFO empty, i.e. everything before the entity has
// been marked.
#include "SupplyFixture.h"

#include "print/data/PrintDataManager.h"

#include "EventLoop.h"

namespace SupplyTest {
namespace {

struct SyncStep {
    int serial;         //!< quoted by the board
    bool fifoEmpty;     //!< the board's answer to executeGetPrintFifoEmpty
    bool answer;        //!< send the head now
    bool released;      //!< the piece with the synchronised entity follows
};

struct SyncCase {
    const char* name;
    bool actionKind;    //!< the document also holds an action entity
    std::vector<SyncStep> steps;
};

class SupplyerSyncTest : public SupplyFixture, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(SupplyerSyncTest, ReleasesOnlyWhenMarked)
{
    const SyncCase& c = GetParam();
    addSquare(-20, 0);
    addSquare(-10, 0)->setPrintSync(true);
    addSquare(0, 0)->setActionPrint(c.actionKind);
    Print::PrintDataManager manager;
    manager.setPrintDocument(buildPrintDocument());
    manager.beginFeeding();
    const QByteArray before = manager.currentData();
    ASSERT_FALSE(decode(before).isDocumentEnd()); // the piece up to the pause

    for (size_t i = 0; i < c.steps.size(); ++i) {
        const SyncStep& s = c.steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        board.setFifoEmpty(s.fifoEmpty);
        EXPECT_EQ(manager.requestDocument(Laser::DocumentSerialNumber(s.serial)), s.answer);
        if (s.released) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return !manager.currentData().isEmpty(); }));
            EXPECT_TRUE(decode(manager.currentData()).isDocumentEnd());
        } else {
            ASSERT_TRUE(TestSupport::runDueCalls(20));
            const QByteArray head = manager.currentData();
            EXPECT_TRUE(head.isEmpty() || head == before);
        }
    }
}

const std::vector<SyncStep> kDrainThenEmpty = {
    // the board has not taken the piece: it is still the head
    {0, true, true, false},
    // taken, but still being marked
    {1, false, false, false},
    {1, false, false, false},
    // marked: the generator goes on
    {1, true, false, true},
};

const std::vector<SyncStep> kFifoEmptyEarly = {
    // an empty FIFO alone does not release while the piece is queued
    {0, true, true, false},
    {0, true, true, false},
    // taken and marked at once
    {1, true, false, true},
};

const SyncCase kSyncCases[] = {
    {"flatDrainThenEmpty", false, kDrainThenEmpty},
    {"flatFifoEmptyEarly", false, kFifoEmptyEarly},
    {"actionDrainThenEmpty", true, kDrainThenEmpty},
    {"actionFifoEmptyEarly", true, kFifoEmptyEarly},
};

INSTANTIATE_TEST_SUITE_P(Kinds, SupplyerSyncTest, ::testing::ValuesIn(kSyncCases),
                         [](const ::testing::TestParamInfo<SyncCase>& p) { return p.param.name; });

} // namespace
} // namespace SupplyTest
