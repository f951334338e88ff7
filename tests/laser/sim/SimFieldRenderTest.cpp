// Rendering of the marked field, checked by pixels: a known square, raster
// runs grey by power, jumps on request and the red light in red.
#include "SimBoardFixture.h"
#include "laser/sim/SimFieldRenderer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using Laser::Sim::SimFieldRenderer;
using Laser::Sim::SimRenderOptions;
using Laser::Sim::SimStroke;
using namespace SimTest;

namespace {

// 501 pixels over 50000 dots: 100 dots per pixel, the origin at (250, 250), y up.
constexpr int kSize = 501;

SimRenderOptions options(bool jumps = false)
{
    SimRenderOptions o;
    o.sizePx = kSize;
    o.showJumps = jumps;
    return o;
}

} // namespace

TEST(SimFieldRendererTest, MapsDotsToPixelsWithYUp)
{
    EXPECT_EQ(SimFieldRenderer::toPixel(QPoint(0, 0), kSize), QPointF(250, 250));
    EXPECT_EQ(SimFieldRenderer::toPixel(QPoint(-25000, 25000), kSize), QPointF(0, 0));
    EXPECT_EQ(SimFieldRenderer::toPixel(QPoint(10000, -10000), kSize), QPointF(350, 350));
}

class SimFieldRenderTest : public SimBoardTest
{
protected:
    void mark(const QByteArray& piece)
    {
        configure(0);
        ASSERT_TRUE(board->sendDocument(piece, &serial));
        ASSERT_TRUE(board->switchMark(1, false));
        ASSERT_TRUE(board->waitForDocuments(1));
    }
};

TEST_F(SimFieldRenderTest, KnownSquareIsBlackOnWhite)
{
    mark(squarePiece(10000));  // corners at +-10000 dots: pixels 150 and 350
    const QImage image = board->render(options());
    ASSERT_EQ(image.size(), QSize(kSize, kSize));
    struct Pixel { const char* where; int x; int y; QRgb colour; };
    const Pixel pixels[] = {
        {"bottom edge", 250, 350, qRgb(0, 0, 0)},
        {"top edge", 250, 150, qRgb(0, 0, 0)},
        {"left edge", 150, 250, qRgb(0, 0, 0)},
        {"right edge", 350, 250, qRgb(0, 0, 0)},
        {"corner", 350, 150, qRgb(0, 0, 0)},
        {"inside", 250, 250, qRgb(255, 255, 255)},
        {"outside", 100, 100, qRgb(255, 255, 255)},
        {"jump path hidden", 200, 300, qRgb(255, 255, 255)},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(image.pixel(p.x, p.y), p.colour) << p.where;

    int black = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x)
            black += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
    }
    EXPECT_NEAR(black, 800, 8);  // the four 200-pixel sides
}

// A preview of the burn: a region of the field at a scale, marks as wide as
// the spot of their layer (or the spot asked for).
TEST_F(SimFieldRenderTest, RegionAtAScaleWithThePenOfTheSpot)
{
    Layer layer;
    layer.dotDiameterUm = 500;  // 0.5 mm
    board->setFieldSizeMm(100.0);
    mark(squarePiece(10000, layer));  // +-20 mm
    SimRenderOptions o;
    o.regionMm = QRectF(-25, -25, 50, 50);
    o.pxPerMm = 10;
    o.spotPen = true;
    struct Row { const char* name; double spotMm; int lastBlackBelowEdge; };
    // The bottom edge (y -20 mm) is pixel row 450; half the pen on each side.
    const Row rows[] = {{"layer spot", 0.0, 452}, {"spot asked for", 2.0, 459}};
    for (const Row& row : rows) {
        o.spotMm = row.spotMm;
        const QImage image = board->render(o);
        ASSERT_EQ(image.size(), QSize(500, 500)) << row.name;
        EXPECT_EQ(image.pixel(250, 450), qRgb(0, 0, 0)) << row.name;
        EXPECT_EQ(qGray(image.pixel(250, row.lastBlackBelowEdge - 1)), 0) << row.name;
        EXPECT_EQ(image.pixel(250, row.lastBlackBelowEdge + 2), qRgb(255, 255, 255)) << row.name;
        EXPECT_EQ(image.pixel(250, 250), qRgb(255, 255, 255)) << row.name << ": inside";
    }
    EXPECT_NEAR(SimFieldRenderer::scaleOf(o), 10.0, 1e-12);
    // Too fine a scale is cut down to the largest image.
    o.pxPerMm = 1e6;
    EXPECT_EQ(board->render(o).width(), SimFieldRenderer::kMaxEdgePx);
}

TEST_F(SimFieldRenderTest, EachFinishedDocumentKeepsItsOwnStrokes)
{
    configure(0);
    ASSERT_TRUE(board->switchMark(1, false));
    ASSERT_TRUE(board->sendDocument(squarePiece(10000), &serial));
    ASSERT_TRUE(board->waitForDocuments(1));
    ASSERT_TRUE(board->sendDocument(squarePiece(5000), &serial));
    ASSERT_TRUE(board->waitForDocuments(2));
    EXPECT_EQ(board->documentsOnField(), 2);
    auto extent = [](const QVector<SimStroke>& strokes) {
        int x = 0;
        for (const SimStroke& s : strokes)
            if (s.kind == SimStroke::Mark)
                x = std::max(x, s.to.x());
        return x;
    };
    EXPECT_EQ(extent(board->documentStrokes(1)), 10000);
    EXPECT_EQ(extent(board->documentStrokes(2)), 5000);
    EXPECT_TRUE(board->documentStrokes(3).isEmpty());
    board->releaseDocumentStrokes(1);
    EXPECT_TRUE(board->documentStrokes(1).isEmpty());
    EXPECT_EQ(extent(board->documentStrokes(2)), 5000);
    EXPECT_EQ(board->strokes().size(), board->documentStrokes(2).size());
}

TEST_F(SimFieldRenderTest, FieldWithoutStrokesStillMarksAndCounts)
{
    configure(0);
    EXPECT_TRUE(board->keepsStrokes());
    board->setKeepStrokes(false);
    ASSERT_TRUE(board->switchMark(1, false));
    ASSERT_TRUE(board->sendDocument(squarePiece(10000), &serial));
    ASSERT_TRUE(board->waitForDocuments(1));
    EXPECT_TRUE(board->strokes().isEmpty());
    EXPECT_TRUE(board->documentStrokes(1).isEmpty());
    EXPECT_EQ(board->render(options()).pixel(250, 150), qRgb(255, 255, 255));
    const Laser::Sim::SimBoardStatistics stats = board->statistics();
    EXPECT_EQ(stats.documents, 1);
    EXPECT_GT(stats.records, 0);
    EXPECT_EQ(stats.droppedStrokes, 0); // nothing was refused for lack of room

    // Kept again, the next document's strokes are on the field as its own.
    board->setKeepStrokes(true);
    ASSERT_TRUE(board->sendDocument(squarePiece(5000), &serial));
    ASSERT_TRUE(board->waitForDocuments(2));
    EXPECT_EQ(board->documentsOnField(), 2);
    EXPECT_TRUE(board->documentStrokes(1).isEmpty());
    EXPECT_FALSE(board->documentStrokes(2).isEmpty());
    EXPECT_EQ(board->strokes().size(), board->documentStrokes(2).size());
}

TEST_F(SimFieldRenderTest, JumpsAppearLightBlueOnRequest)
{
    mark(squarePiece(10000));
    // The jump from the origin to the first corner passes (-5000, -5000): pixel (200, 300).
    EXPECT_EQ(board->render(options(true)).pixel(200, 300), qRgb(173, 216, 230));
}

TEST_F(SimFieldRenderTest, RasterRunsAreGreyByPower)
{
    // A parameter set (black marks) then a raster run at 25 % power.
    mark(singleSegmentPiece({setFrequency(20000), setPower(80.0f), setMarkingSpeed(1000), setPulseWidth(100.0f),
                             jumpTo(-10000, 0), markTo(0, 0),
                             jumpTo(-10000, 5000), setPower(25.0f), markTo(0, 5000)}));
    const QImage image = board->render(options());
    EXPECT_EQ(image.pixel(200, 250), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(200, 200), qRgb(191, 191, 191));
}

TEST_F(SimFieldRenderTest, RedLightFrameIsRedAndCanBeHidden)
{
    Laser::InfraredPreviewData frame;
    frame.setIsStart(true);
    frame.setEnableOutline(false);
    frame.setTopLeftPt(QPoint(-10000, -10000));
    frame.setbottomRightPt(QPoint(10000, 10000));
    ASSERT_TRUE(board->infraredPreview(frame));
    EXPECT_EQ(board->render(options()).pixel(250, 150), qRgb(255, 0, 0));
    SimRenderOptions hidden = options();
    hidden.showRedLight = false;
    EXPECT_EQ(board->render(hidden).pixel(250, 150), qRgb(255, 255, 255));
    board->clearField();
    EXPECT_EQ(board->render(options()).pixel(250, 150), qRgb(255, 255, 255));
}

TEST_F(SimFieldRenderTest, SavesAPngThroughATemporaryFile)
{
    mark(squarePiece(10000));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("field.png"));
    QString error;
    ASSERT_TRUE(board->saveRender(path, options(), &error)) << error.toStdString();
    QImage back(path);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.pixel(250, 350), qRgb(0, 0, 0));
    EXPECT_FALSE(board->saveRender(dir.filePath(QStringLiteral("missing/field.png")), options(), &error));
    EXPECT_FALSE(error.isEmpty());
}
