// The red-light preview as the board receives it.
#include "DocBuilder.h"
#include "EventLoop.h"
#include "PrintFixture.h"

#include "doc/Storage.h"
#include "laser/InfraredMoveParams.h"
#include "laser/InfraredPreviewData.h"

using namespace Print;
using TestSupport::runDueCalls;

namespace {

struct ErrRecorder : PrintErrListener {
    QList<PrintErr::Err> seen;
    void updatePrintErrListener(PrintErr::Err e, const QString&) override { seen.append(e); }
};

// Refuses the preview by returning false. The using line keeps the base overloads visible, because
// overriding one overload would otherwise hide the rest.
struct InfraredVeto : PrepareInfraredListener {
    using PrepareInfraredListener::updatePrepareInfraredListener;
    bool updatePrepareInfraredListener(int) override { return false; }
};

struct MoveRecorder : InfraredPreviewMoveListener {
    QList<QPointF> seen;
    void updateInfraredPreviewMoveListener(double x, double y) override { seen.append(QPointF(x, y)); }
};

class Preview : public TestSupport::PrintFixture {
public:
    void SetUp() override
    {
        PrintFixture::SetUp();
        builder.addLayer("L0");
        // The shared pointer keeps the square reachable after the builder has handed its document
        // over, so a test can read the region of the very entity that the terminal moves.
        square = builder.addSquare(0, 0, 10);
        document = App::Application::instance().addDocument(builder.take());
        terminal()->addPrintErrListener(&errors);
    }
    void TearDown() override
    {
        // The recorder is a member of this class and must be taken off the terminal before it is
        // destroyed with the test object.
        terminal()->removePrintErrListener(&errors);
        PrintFixture::TearDown();
    }

    // Reads the latest preview command, whether it switched the light on or off. Stopping sends
    // the same command with isStart() false, so call this right after the step under test.
    Laser::InfraredPreviewData lastPreview() const
    {
        return board.lastCommand("executeInfraredPreview").arg(0).value<Laser::InfraredPreviewData>();
    }

    TestSupport::DocBuilder builder;
    QSharedPointer<Doc::PathEntity> square;
    Doc::Document* document = nullptr;
    ErrRecorder errors;
};

TEST_F(Preview, FrameCornersAreBottomLeftAndTopRightOfTheDotRegion)
{
    ASSERT_TRUE(terminal()->startInfraredPreview(false));
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::InfraredPreview);
    // 100 mm field: 12700 dpi, 500 dots per mm; the 10 mm square spans 5000 dots.
    const Laser::InfraredPreviewData frame = lastPreview();
    EXPECT_TRUE(frame.isStart());
    EXPECT_FALSE(frame.enableOutline());
    // The y axis points up, so the corner called top left carries the large y. With 500 dots per
    // mm the 10 mm square gives x from 0 to 5000 and y from 5000 down to 0.
    EXPECT_EQ(frame.topLeftPt(), QPoint(0, 5000));
    EXPECT_EQ(frame.bottomRightPt(), QPoint(5000, 0));
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured(
        "PrintTerminal::forceInfraredPreview::rect:: 0.000000,5000.000000,5000.000000,0.000000,5000.000000,5000.000000"));
    EXPECT_EQ(terminal()->infraredPreviewEntities(), document->storage()->queryInfiniteDrawEntities());
}

TEST_F(Preview, AlwaysModeKeepsTheTerminalIdle)
{
    // The argument true selects the always mode. The preview starts, but the status does not
    // change to InfraredPreview, and so a print can still be started.
    ASSERT_TRUE(terminal()->startInfraredPreview(true));
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Idle);
    EXPECT_TRUE(terminal()->canStartPrint());
}

TEST_F(Preview, RefusalsAndStateChecks)
{
    terminal()->setPrintStatus(PrintStatus::Printing);
    EXPECT_FALSE(terminal()->startInfraredPreview(false));
    terminal()->setPrintStatus(PrintStatus::Idle);
    // Errors are reported through the event loop, so it must run before an empty list means
    // anything. A refusal because of a running print is silent, while a listener's refusal is
    // reported as InfraredRefused.
    ASSERT_TRUE(runDueCalls(40));
    EXPECT_TRUE(errors.seen.isEmpty());

    InfraredVeto veto;
    terminal()->addPrepareInfraredListener(&veto);
    EXPECT_FALSE(terminal()->startInfraredPreview(false));
    ASSERT_TRUE(runDueCalls(40));
    EXPECT_EQ(errors.seen, QList<PrintErr::Err>{PrintErr::InfraredRefused});
    terminal()->removePrepareInfraredListener(&veto);
}

TEST_F(Preview, PathModeSendsThePrintPaths)
{
    // This setting switches from the plain frame to the outline. The board then gets one document
    // with the paths in addition to the preview command.
    Core::Settings::instance()->setValue("InfraredConfig/showOutline", true);
    ASSERT_TRUE(terminal()->startInfraredPreview(false));
    EXPECT_TRUE(lastPreview().enableOutline());
    ASSERT_EQ(board.sentDocuments().size(), 1);
    EXPECT_GT(board.sentDocuments().first().size(), 80);
}

TEST_F(Preview, StopSwitchesOffParksAndForgetsTheEntities)
{
    EXPECT_FALSE(terminal()->stopInfraredPreview()); // not previewing
    ASSERT_TRUE(terminal()->startInfraredPreview(false));
    ASSERT_FALSE(terminal()->infraredPreviewEntities().isEmpty());
    EXPECT_TRUE(terminal()->stopInfraredPreview());
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Idle);
    // The status is mirrored in the run values of the settings, where 0 is idle; a running print
    // stores 1.
    EXPECT_EQ(Core::Settings::instance()->runValue("PrintStatus").toInt(), 0);
    EXPECT_FALSE(lastPreview().isStart());
    // Stopping also sends exactly one walk command with the red light valid, on top of the preview
    // command that switches the frame off.
    ASSERT_EQ(board.count("executeRedSingleWalk"), 1);
    EXPECT_TRUE(board.lastCommand("executeRedSingleWalk").arg(0).value<Laser::InfraredMoveParams>().infraredValid());
    EXPECT_TRUE(terminal()->infraredPreviewEntities().isEmpty());
}

TEST_F(Preview, MovingThePreviewedEntities)
{
    MoveRecorder moves;
    terminal()->addPreviewMoveListener(&moves);
    EXPECT_FALSE(terminal()->doInfraredPreviewingMove(1, 1)); // nothing previewed yet
    ASSERT_TRUE(terminal()->startInfraredPreview(false));
    // A move by nothing returns false even while a preview is running, so no listener is told; the
    // recorder's final list holds just the two real moves.
    EXPECT_FALSE(terminal()->doInfraredPreviewingMove(0, 0));

    const QRectF before = square->regionRect();
    EXPECT_TRUE(terminal()->doInfraredPreviewingMove(2, -1));
    // The move changes the document itself and not just the light: the square shifts by 2 and -1,
    // and the storage counts as modified.
    EXPECT_EQ(square->regionRect(), before.translated(2, -1));
    EXPECT_TRUE(document->storage()->isModified());

    // While calibrating, a move still returns true and still reaches the listeners, but the
    // entities stay put. The square therefore keeps its offset of 2 and -1 after the move by 5 and
    // 5.
    Core::Settings::instance()->setRunValue("InfraredCalibrating", true);
    EXPECT_TRUE(terminal()->doInfraredPreviewingMove(5, 5));
    EXPECT_EQ(square->regionRect(), before.translated(2, -1));
    EXPECT_EQ(moves.seen, (QList<QPointF>{QPointF(2, -1), QPointF(5, 5)}));
    terminal()->removePreviewMoveListener(&moves);
}

TEST_F(Preview, CallersRectangleIgnoresARunningPrint)
{
    terminal()->setPrintStatus(PrintStatus::Printing);
    // The overload taking a rectangle accepts a terminal that is printing, unlike the one taking a
    // bool. At 500 dots per mm the 2 by 4 mm rectangle becomes 1000 by 2000 dots. A second call is
    // refused because the status is already InfraredPreview.
    ASSERT_TRUE(terminal()->startInfraredPreview(QRectF(0, 0, 2, 4)));
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::InfraredPreview);
    EXPECT_EQ(lastPreview().topLeftPt(), QPoint(0, 2000));
    EXPECT_EQ(lastPreview().bottomRightPt(), QPoint(1000, 0));
    EXPECT_FALSE(terminal()->startInfraredPreview(QRectF(0, 0, 2, 4))); // already previewing
}

TEST_F(Preview, DirectFramePreviewOnlyInsideTheShowAlwaysDisplay)
{
    // No preview has been started in this test, and the direct call is refused although a document
    // is open.
    EXPECT_FALSE(terminal()->forceInfraredPrintPreview());
}

} // namespace
