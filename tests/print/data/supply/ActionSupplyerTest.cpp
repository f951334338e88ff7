// The action supplier: frames at the head of the queue are carried out by
// their entity once the board's FIFO is empty, never sent; a busy supplier
// mutex makes a request answer false at once.
#include "SupplyFixture.h"

#include "print/data/ActionFrame.h"
#include "print/data/PrintActionDataSupplyer.h"
#include "print/data/PrintDataQueue.h"

#include "EventLoop.h"

#include "doc/Entity.h"

#include <atomic>

namespace SupplyTest {
namespace {

class TestActionSupplyer : public Print::PrintActionDataSupplyer {
public:
    QMutex& supplierMutex() { return m_lock; }
};

class ActionSupplyerTest : public SupplyFixture {
protected:
    void SetUp() override
    {
        SupplyFixture::SetUp();
        entity = addSquare(0, 0);
        entity->setName(QStringLiteral("Motor"));
        entity->setActionPrint(true);
        supplyer.setDocument(buildPrintDocument());
        supplyer.resetSupply();
    }
    QByteArray frameFor(const QString& name) const { return Print::ActionFrame(entity->getID(), name).toBytes(); }

    QSharedPointer<SupplyTestEntity> entity;
    TestActionSupplyer supplyer;
};

struct DoActionCase {
    const char* name;
    bool frameAtHead;  //!< else a plain piece
    QString frameName; //!< the name the frame carries
    bool fifoEmpty;
    bool actionResult; //!< the entity's answer
    bool result;       //!< doAction's answer
    int actions;       //!< entity actions carried out
    int queued;        //!< pieces left (of frame + one piece)
};

class ActionDoActionTest : public ActionSupplyerTest, public ::testing::WithParamInterface<DoActionCase> {};

TEST_P(ActionDoActionTest, CarriesOutFrame)
{
    const DoActionCase& c = GetParam();
    probe->actionResult = c.actionResult;
    board.setFifoEmpty(c.fifoEmpty);
    supplyer.queue()->append(c.frameAtHead ? frameFor(c.frameName) : QByteArray("piece"));
    supplyer.queue()->append("next");
    EXPECT_EQ(supplyer.doAction(), c.result);
    EXPECT_EQ(probe->actions.load(), c.actions);
    EXPECT_EQ(supplyer.queue()->count(), c.queued);
}

const DoActionCase kDoActionCases[] = {
    // the board has marked everything: the action runs and its frame goes
    {"fifoEmpty", true, "Motor", true, true, true, 1, 1},
    // still marking: nothing happens yet
    {"fifoBusy", true, "Motor", false, true, false, 0, 2},
    // the entity refuses: the frame stays
    {"actionFails", true, "Motor", true, false, false, 1, 2},
    // identifier right, name wrong: no entity matches
    {"nameMismatch", true, "Pump", true, true, false, 0, 2},
    // a plain piece is not an action
    {"notAFrame", false, "", true, true, false, 0, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, ActionDoActionTest, ::testing::ValuesIn(kDoActionCases),
                         [](const ::testing::TestParamInfo<DoActionCase>& p) { return p.param.name; });

// A frame at the head is never sent: the request answers false and asks for
// the action once; the action runs in the supplier's thread and the piece
// behind the frame is sent on the next request.
TEST_F(ActionSupplyerTest, FrameAtHeadRunsActionInsteadOfSending)
{
    std::atomic<int> actionRequests{0};
    QObject::connect(&supplyer, &Print::PrintActionDataSupplyer::requestActionData, [&] { ++actionRequests; });
    board.setFifoEmpty(false);
    supplyer.queue()->append(frameFor("Motor"));
    supplyer.queue()->append("next");
    EXPECT_FALSE(supplyer.requestDocument(Laser::DocumentSerialNumber(0)));
    EXPECT_FALSE(supplyer.requestDocument(Laser::DocumentSerialNumber(0)));
    EXPECT_EQ(actionRequests.load(), 1);
    EXPECT_TRUE(supplyer.isActionPending());
    // The board is still busy: the queued action gives up and may be asked again.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !supplyer.isActionPending(); }));
    EXPECT_EQ(probe->actions.load(), 0);

    board.setFifoEmpty(true);
    EXPECT_FALSE(supplyer.requestDocument(Laser::DocumentSerialNumber(0)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return probe->actions.load() == 1; }));
    EXPECT_EQ(supplyer.queue()->head(), QByteArray("next"));
    EXPECT_TRUE(supplyer.requestDocument(Laser::DocumentSerialNumber(0)));
}

TEST_F(ActionSupplyerTest, BusyMutexAnswersFalseAtOnce)
{
    supplyer.queue()->append("piece");
    supplyer.markFirstRequest();
    supplyer.supplierMutex().lock();
    EXPECT_FALSE(supplyer.requestDocument(Laser::DocumentSerialNumber(1)));
    supplyer.supplierMutex().unlock();
    // Nothing was consumed: the first request is still pending.
    EXPECT_TRUE(supplyer.isFirstRequestPending());
    EXPECT_TRUE(supplyer.requestDocument(Laser::DocumentSerialNumber(1)));
    EXPECT_EQ(supplyer.queue()->count(), 1);
}

// After a finished mark with the last piece still queued, the stored number
// moves on by one, so that the board's next request sends the new copy.
TEST_F(ActionSupplyerTest, NextDocumentSendsTheNewCopy)
{
    supplyer.startSupply();
    supplyer.beginFeeding();
    const QByteArray first = supplyer.queue()->head();
    ASSERT_FALSE(first.isEmpty());
    // The board took the head at number 0 and now holds number 1.
    EXPECT_TRUE(supplyer.nextDocument());
    EXPECT_EQ(supplyer.serialNumber().index(), 1);
    EXPECT_EQ(supplyer.queue()->head(), first); // same content, new copy
    EXPECT_TRUE(supplyer.requestDocument(Laser::DocumentSerialNumber(1)));
    EXPECT_EQ(probe->updates.load(), 1);
}

} // namespace
} // namespace SupplyTest
