// The generator thread driven as its supplier drives it: the baton handed
// back and forth, interruption at every pause point without deadlock, reuse
// after an interruption, destruction while paused, and the flags read from
// another thread meanwhile.
#include "GeneratorHarness.h"

#include "ConsoleCapture.h"

#include "core/fill/FillData.h"
#include "doc/FillMarkData.h"

#include <QImage>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace GenTest;

namespace {

// Points 10 dots apart in x with y alternating between 0 and 10, so the path turns by 90 degrees
// at each inner point and a corner record joins the marks. zigzag(3) gives J 0,0, M 10,10, C, M
// 20,0 and J 20,0.
Core::PathVariant zigzag(int n)
{
    QVector<QPointF> points;
    for (int i = 0; i < n; ++i)
        points.append(QPointF(10 * i, (i % 2) * 10));
    return polyline(points);
}

//! Each row fills a document; the generator is interrupted after it has
//! handed over `pieces` pieces (0: right after startGenerate).
struct PauseCase {
    const char* name;
    std::function<void(GenDoc&)> fill;
    int pieces;
    bool deleteWithoutInterrupt; // the destructor has to clean up
};

void addZigzag(GenDoc& d) { d.add(ScriptEntity::path(zigzag(200))); }

void addPoints(GenDoc& d)
{
    Core::PathVariant path;
    for (int i = 0; i < 200; ++i)
        path.addPoint(QPointF(i, 0));
    d.add(ScriptEntity::path(path));
}

// A single column of 40 black pixels. Each row needs its own dot, so the image has far more
// records than the limit of 10 and the pause falls between rows.
void addDots(GenDoc& d)
{
    QImage image(1, 40, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, i, i));
    image.setColorTable(table);
    image.fill(0);
    Core::ImagePath path(image, QTransform::fromScale(10, 10));
    path.setDotMode(true);
    Core::PathVariant p;
    p.addImage(path);
    d.add(ScriptEntity::path(p));
}

void addFill(GenDoc& d)
{
    Core::PathVariant square;
    square.addRect(QRectF(0, 0, 1000, 1000), true);
    Fill::FillData fill;
    fill.setEnable(true);
    fill.setSpacing(0.1);
    d.add(ScriptEntity::path(square))->setFillMarkDatas({Doc::FillMarkData(fill, {})});
}

// Both paths are short enough to stay below the limit of 10, so the first pause comes from the
// second entity's sync request and not from the point count.
void addSync(GenDoc& d)
{
    d.add(ScriptEntity::path(zigzag(3)));
    d.add(ScriptEntity::path(zigzag(3)))->setNeedsSync(true);
}

// The loop has no end of its own, so only an interruption or the destructor can stop this
// document. The triangle is captured by value because the script runs after this function has
// returned.
void addLoop(GenDoc& d)
{
    const QPolygonF triangle({{0, 0}, {1000, 0}, {500, 866}, {0, 0}});
    d.add([triangle](Doc::EntityPrintInterface* p) { p->printPolygonLoop(triangle); });
}

class GeneratorPauseTest : public GeneratorTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(GeneratorPauseTest, InterruptionEndsTheThreadAndTheGeneratorCanBeReused)
{
    TestSupport::ConsoleCapture console;
    gdoc.addLayer();
    GetParam().fill(gdoc);
    // Declared before the generator and so destroyed after it: the paused thread may still be
    // inside this document when a failed assertion leaves the test.
    std::unique_ptr<Print::PrintDocument> doc = gdoc.build(10);

    std::unique_ptr<Print::PrintFlatDataGenerator> gen(new Print::PrintFlatDataGenerator());
    gen->reset();
    gen->startGenerate(doc.get());
    for (int i = 0; i < GetParam().pieces; ++i) {
        // The first continueAndWait has no earlier piece to clear; later ones follow the
        // supplier's order of clearing the taken piece before handing over the baton.
        if (i > 0)
            gen->clearPieceData();
        gen->continueAndWait();
        ASSERT_FALSE(gen->pieceData().isEmpty()) << i;
        ASSERT_FALSE(gen->isEnd()) << i;
    }
    // Read while the generator is paused, so the count cannot move until doInterrupt wakes the
    // thread.
    const int built = gen->piecesBuilt();
    if (GetParam().deleteWithoutInterrupt) {
        // This resets the smart pointer, not the generator: the destructor runs while the thread
        // is paused. A deadlock there would show as a test that hangs.
        gen.reset();
        return;
    }
    gen->doInterrupt();
    EXPECT_FALSE(gen->isRunning());
    EXPECT_TRUE(console.has("PrintFlatDataGenerator::doInterrupt."));
    // No piece is built after the interruption.
    EXPECT_EQ(gen->piecesBuilt(), built);

    // The baton is back: the same generator runs a fresh document.
    GenDoc small;
    small.addLayer();
    small.add(ScriptEntity::path(zigzag(3)));
    std::unique_ptr<Print::PrintDocument> next = small.build();
    const RunResult run = runToEnd(*gen, next.get());
    ASSERT_EQ(run.infos.size(), 1);
    EXPECT_EQ(run.infos.first().multiPiece, 0u);
    // A wait left over from the interrupted SyncPause row must not show up in the next run.
    EXPECT_FALSE(run.sawWaitingSync);
}

// Two pieces at a limit of 10 cannot exhaust the 200-point documents, so those rows stop in the
// middle of an entity. With 0 pieces continueAndWait is not called at all before the interruption.
INSTANTIATE_TEST_SUITE_P(PausePoints, GeneratorPauseTest, ::testing::Values(
    PauseCase{"BeforeTheFirstPiece", addZigzag, 0, false},
    PauseCase{"PointLimitInAPath", addZigzag, 2, false},
    PauseCase{"PointLimitInPoints", addPoints, 2, false},
    PauseCase{"PointLimitInDots", addDots, 2, false},
    PauseCase{"PointLimitInAFill", addFill, 2, false},
    PauseCase{"SyncPause", addSync, 1, false},
    PauseCase{"PolygonLoop", addLoop, 3, false},
    PauseCase{"DeletedWhilePausedInAPath", addZigzag, 2, true},
    PauseCase{"DeletedWhilePausedInALoop", addLoop, 1, true},
    PauseCase{"DeletedBeforeTheFirstPiece", addZigzag, 0, true}),
    CaseName());

using GeneratorThreadTest = GeneratorTest;

// The 30-point path needs 59 records (2 jumps, 29 marks, 28 corners), hence several pieces.
// runToEnd reaches the end before its doInterrupt, which then has nothing to stop and logs no
// message.
TEST_F(GeneratorThreadTest, InterruptAfterTheEndIsQuiet)
{
    TestSupport::ConsoleCapture console;
    gdoc.addLayer();
    gdoc.add(ScriptEntity::path(zigzag(30)));
    std::unique_ptr<Print::PrintDocument> doc = gdoc.build(10);
    Print::PrintFlatDataGenerator gen;
    const RunResult run = runToEnd(gen, doc.get()); // ends with doInterrupt
    EXPECT_GT(run.infos.size(), 1);
    EXPECT_TRUE(gen.isEnd());
    EXPECT_FALSE(console.has("PrintFlatDataGenerator::doInterrupt."));
}

TEST_F(GeneratorThreadTest, ManyHandOversWhileAnotherThreadReadsTheFlags)
{
    gdoc.addLayer();
    for (int i = 0; i < 4; ++i) {
        gdoc.add(ScriptEntity::path(zigzag(300)));
        gdoc.add(ScriptEntity::path(zigzag(5)))->setNeedsSync(true);
    }
    std::unique_ptr<Print::PrintDocument> doc = gdoc.build(3);
    Print::PrintFlatDataGenerator gen;

    // The board's notification thread reads the flags without the baton.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    // The lambda holds references to locals, so the thread has to be joined before they go. Keep
    // assertions that return early below the join: destroying a joinable std::thread terminates
    // the program.
    std::thread board([&] {
        while (!stop.load()) {
            if (gen.isWaitingSync() || gen.isEnd() || gen.isDocumentSplit())
                reads.fetch_add(1);
            std::this_thread::yield();
        }
    });
    const RunResult run = runToEnd(gen, doc.get());
    stop.store(true);
    board.join();

    EXPECT_TRUE(run.sawWaitingSync);
    EXPECT_GT(run.infos.size(), 100);
    EXPECT_EQ(run.infos.last().piecePosition, 2u);
    // Nothing is lost or doubled across the hand-overs.
    GenDoc same;
    same.addLayer();
    for (int i = 0; i < 4; ++i) {
        same.add(ScriptEntity::path(zigzag(300)));
        same.add(ScriptEntity::path(zigzag(5)));
    }
    // The reference has the same paths, but no sync requests and the default limit of 20000
    // instead of 3.
    std::unique_ptr<Print::PrintDocument> whole = same.build();
    Print::PrintFlatDataGenerator gen2;
    QStringList expected = runToEnd(gen2, whole.get()).content();
    QStringList got = run.content();
    // The delay belongs to the synced run only; without it both lists must agree record for
    // record.
    got.removeAll("delay 5000");
    EXPECT_EQ(got, expected);
}

// Qt takes a plain function pointer as message handler, which cannot capture anything, so the list
// has to be reachable as a static.
QStringList& qtWarnings()
{
    static QStringList list;
    return list;
}

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        qtWarnings().append(message);
}

TEST_F(GeneratorThreadTest, TimeCriticalPriorityStartsWithoutWarnings)
{
    qtWarnings().clear();
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    gdoc.addLayer();
    gdoc.add(ScriptEntity::path(zigzag(3)));
    std::unique_ptr<Print::PrintDocument> doc = gdoc.build();
    Print::PrintFlatDataGenerator gen;
    const RunResult run = runToEnd(gen, doc.get());
    // Restored before the checks, so that messages from the checks or from the generator's
    // destructor no longer reach the list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(run.infos.size(), 1);
    EXPECT_TRUE(qtWarnings().isEmpty()) << qtWarnings().join("; ").toStdString();
}

// One thread for every run of a generator: a copy per mark costs no thread
// creation. Runs to the end and interrupted runs alike, and the same pieces.
TEST_F(GeneratorThreadTest, EveryRunGoesOnTheOneThreadKeptForTheGenerator)
{
    std::vector<std::thread::id> threads;
    GenDoc d;
    d.addLayer();
    d.add([&threads](Doc::EntityPrintInterface* p) {
        threads.push_back(std::this_thread::get_id()); // under the baton: the supplier waits
        p->printPath(zigzag(200));
    });
    Print::PrintFlatDataGenerator gen;
    std::unique_ptr<Print::PrintDocument> doc = d.build(50);
    const RunResult first = runToEnd(gen, doc.get());
    // An interrupted run between two whole ones.
    gen.reset();
    gen.startGenerate(doc.get());
    gen.continueAndWait();
    gen.doInterrupt();
    EXPECT_FALSE(gen.isRunning());
    const RunResult again = runToEnd(gen, doc.get());

    ASSERT_EQ(threads.size(), 3u);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(threads.at(1), threads.front());
    EXPECT_EQ(threads.at(2), threads.front());
    EXPECT_EQ(again.pieces, first.pieces);
}

TEST_F(GeneratorThreadTest, ContinueWithoutARunningThreadReturns)
{
    Print::PrintFlatDataGenerator gen;
    gen.reset();
    gen.continueAndWait(); // never started: must not wait for ever
    EXPECT_TRUE(gen.pieceData().isEmpty());
    // Interrupting a generator that was never started must return as well.
    gen.doInterrupt();
}

} // namespace

namespace {

// Unlike a generator that was never started, this one is started and has to report its end after a
// single hand-over, with no piece to take.
TEST(GeneratorNoDocumentTest, NullDocumentEndsAtOnceWithoutAPiece)
{
    Print::PrintFlatDataGenerator gen;
    gen.reset();
    gen.startGenerate(nullptr);
    gen.continueAndWait();
    EXPECT_TRUE(gen.isEnd());
    EXPECT_TRUE(gen.pieceData().isEmpty());
    gen.doInterrupt();
    EXPECT_FALSE(gen.isRunning());
}

} // namespace
