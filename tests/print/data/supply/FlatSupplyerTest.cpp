// The flat kinds between copies: the flat supplier's next copy after a
// finished mark, and the flat buffer supplier's own continuous copies.
#include "SupplyFixture.h"

#include "print/data/PrintDataQueue.h"
#include "print/data/PrintFlatBufferDataSupplyer.h"
#include "print/data/PrintFlatDataSupplyer.h"

#include "EventLoop.h"

namespace SupplyTest {
namespace {

using FlatSupplyerTest = SupplyFixture;

// A mark finished while pieces of the old copy were queued: the old pieces
// go (here and on the board) and the new copy's first piece is sent on the
// next request whatever number it quotes.
TEST_F(FlatSupplyerTest, NextDocumentReplacesQueuedPieces)
{
    addSquares(8);
    Print::PrintFlatDataSupplyer supplyer;
    supplyer.setDocument(buildPrintDocument(10));
    supplyer.resetSupply();
    supplyer.startSupply();
    supplyer.beginFeeding();
    const QByteArray first = supplyer.queue()->head();
    ASSERT_EQ(supplyer.queue()->count(), 3);
    board.clear();

    ASSERT_TRUE(supplyer.nextDocument());
    EXPECT_EQ(board.count("executeClearPrintData"), 1); // the old copy was not fully generated
    EXPECT_EQ(supplyer.queue()->count(), 1);
    EXPECT_EQ(supplyer.queue()->head(), first);
    EXPECT_TRUE(supplyer.isFirstRequestPending());
    EXPECT_EQ(probe->updates.load(), 8); // one step for each of the eight squares
    EXPECT_TRUE(supplyer.requestDocument(Laser::DocumentSerialNumber(12)));
    EXPECT_EQ(supplyer.queue()->head(), first);
}

// The next copy in two halves, the controller reporting the mark between
// them: the halves queue what nextDocument queues, a second finish does
// nothing, and a supplier deleted between the halves ends cleanly.
TEST_F(FlatSupplyerTest, NextDocumentInTwoHalvesQueuesWhatTheWholeQueues)
{
    addSquares(8);
    auto started = [this](Print::PrintFlatDataSupplyer* supplyer) {
        supplyer->setDocument(buildPrintDocument(10));
        supplyer->resetSupply();
        supplyer->startSupply();
        supplyer->beginFeeding();
    };
    Print::PrintFlatDataSupplyer whole;
    Print::PrintFlatDataSupplyer halves;
    started(&whole);
    started(&halves);
    ASSERT_TRUE(whole.nextDocument());
    ASSERT_TRUE(halves.beginNextDocument());
    halves.finishNextDocument();
    halves.finishNextDocument();
    EXPECT_EQ(halves.queue()->count(), whole.queue()->count());
    EXPECT_EQ(halves.queue()->head(), whole.queue()->head());
    EXPECT_EQ(halves.isFirstRequestPending(), whole.isFirstRequestPending());
    EXPECT_TRUE(halves.requestDocument(Laser::DocumentSerialNumber(12)));
    EXPECT_EQ(halves.queue()->head(), whole.queue()->head());

    auto* left = new Print::PrintFlatDataSupplyer;
    started(left);
    ASSERT_TRUE(left->beginNextDocument());
    delete left;
}

// One piece per copy: the queue holds three copies; when the data cannot
// advance any further, feeding stops for good and what is queued stays.
TEST_F(FlatSupplyerTest, FlatBufferStopsWhenDataCannotAdvance)
{
    addSquares(2);
    probe->failAtUpdate = 5; // counted over both squares: the third copy fails
    Print::PrintFlatBufferDataSupplyer supplyer;
    supplyer.setDocument(buildPrintDocument());
    supplyer.resetSupply();
    supplyer.startSupply();
    supplyer.beginFeeding();
    EXPECT_EQ(supplyer.queue()->count(), 3);
    EXPECT_EQ(probe->updates.load(), 4);
    EXPECT_TRUE(supplyer.nextDocument()); // generation between copies is its own
    EXPECT_EQ(probe->updates.load(), 4);

    EXPECT_TRUE(supplyer.requestDocument(Laser::DocumentSerialNumber(1)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return supplyer.isStopped(); }));
    EXPECT_EQ(supplyer.queue()->count(), 2);
    EXPECT_TRUE(supplyer.requestDocument(Laser::DocumentSerialNumber(2)));
    ASSERT_TRUE(TestSupport::runDueCalls(10));
    EXPECT_EQ(supplyer.queue()->count(), 1);
}

// Deleting a supplier whose generator is paused in the middle of a
// document, or before a synchronised entity, ends the generation cleanly.
TEST_F(FlatSupplyerTest, DeletedWhilePaused)
{
    addSquares(6);
    addSquare(30, 30)->setPrintSync(true);
    for (int pointLimit : {10, 1000000}) {
        SCOPED_TRACE(pointLimit);
        auto* supplyer = new Print::PrintFlatBufferDataSupplyer;
        supplyer->setDocument(buildPrintDocument(pointLimit));
        supplyer->resetSupply();
        supplyer->startSupply();
        supplyer->beginFeeding();
        EXPECT_FALSE(supplyer->queue()->isEmpty());
        delete supplyer;
    }
}

} // namespace
} // namespace SupplyTest
