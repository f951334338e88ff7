/*
 * Checks the container that holds polygons in groups, strokes, lone points and placed images. Each
 * adding call for polygons makes a group of its own; one view returns these groups, another
 * flattens them in order and puts the strokes behind them. The tests build small shapes, then
 * merge, transform or measure them and compare exact coordinates, which are chosen so that the
 * results have no rounding. Empty input must leave the container as it was.
 */
#include "core/PathVariant.h"

#include <QImage>

#include <gtest/gtest.h>

using Core::ImagePath;
using Core::PathVariant;
using Core::PolygonList;

namespace {

// Builds an 8-bit indexed image whose colour table maps index i to grey level i, so the fill value
// is both the stored pixel and its grey.
QImage greyImage(int w, int h, uchar value = 0)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, i, i);
    img.setColorTable(table);
    img.fill(value);
    return img;
}

QPolygonF poly(std::initializer_list<QPointF> points) { return QPolygonF(QVector<QPointF>(points)); }

TEST(PathVariantTest, EmptyUntilSomethingIsAdded)
{
    PathVariant p;
    EXPECT_TRUE(p.isEmpty());
    EXPECT_TRUE(p.boundingRect().isNull());
    // Empty shapes are dropped when added. An empty polygon inside a list counts as empty too, so
    // none of these three calls makes a group.
    p.addPolygon(QPolygonF());
    p.addPolygonList({QPolygonF()});
    p.addImage(ImagePath());
    EXPECT_TRUE(p.isEmpty());

    PathVariant points;
    points.addPoints({QPointF(1, 2)});
    // A container with nothing but a point, or nothing but an image, is not empty: polygons are
    // not the only thing that counts.
    EXPECT_FALSE(points.isEmpty());
    PathVariant images;
    images.addImage(ImagePath(greyImage(2, 2)));
    EXPECT_FALSE(images.isEmpty());
}

TEST(PathVariantTest, RectanglesOpenAndClosed)
{
    PathVariant p;
    p.addRect(QRectF(0, 0, 2, 1), true);
    p.addRect(QRectF(5, 5, 1, 1), false);
    const PolygonList all = p.toPolygonList();
    ASSERT_EQ(all.size(), 2);
    // Closing repeats the first corner at the end, which gives five points instead of four.
    // QPolygonF::isClosed compares just the first and the last point, so the open rectangle is
    // four corners without the way back.
    EXPECT_EQ(all[0], poly({{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}));
    EXPECT_TRUE(all[0].isClosed());
    EXPECT_EQ(all[1], poly({{5, 5}, {6, 5}, {6, 6}, {5, 6}}));
    EXPECT_FALSE(all[1].isClosed());
    EXPECT_EQ(p.toPolygonLists().size(), 2); // each rectangle is its own group
}

TEST(PathVariantTest, GroupsFlattenInOrder)
{
    const QPolygonF outer = poly({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    const QPolygonF hole = poly({{2, 2}, {3, 2}, {3, 3}, {2, 2}});
    const QPolygonF single = poly({{20, 0}, {21, 1}});
    PathVariant p;
    // Outline and hole are added in one call and so stay in one group, while the single polygon
    // becomes a second one. The flat list keeps the order of adding across the groups.
    p.addPolygonList({outer, hole});
    p.addPolygon(single);

    const QList<PolygonList> groups = p.toPolygonLists();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0], PolygonList({outer, hole}));
    EXPECT_EQ(groups[1], PolygonList({single}));
    EXPECT_EQ(p.toPolygonList(), PolygonList({outer, hole, single}));
}

TEST(PathVariantTest, AddPathVarMergesOrGroups)
{
    PathVariant other;
    // Two separate calls, so the source holds two groups of one polygon each. The flag of
    // addPathVar decides what becomes of them.
    other.addPolygon(poly({{0, 0}, {1, 0}}));
    other.addPolygon(poly({{0, 1}, {1, 1}}));
    other.addPoints({QPointF(9, 9)});
    other.addImage(ImagePath(greyImage(1, 1)));

    PathVariant merged;
    merged.addRect(QRectF(0, 0, 1, 1), true);
    // With true the groups of the source are appended as they are: 1 rectangle + 2 groups = 3.
    merged.addPathVar(other, true);
    EXPECT_EQ(merged.toPolygonLists().size(), 3); // groups kept
    EXPECT_EQ(merged.toPolygonList().size(), 3);
    EXPECT_EQ(merged.toPoints(), QVector<QPointF>({QPointF(9, 9)}));
    EXPECT_EQ(merged.toImages().size(), 1);

    PathVariant grouped;
    // With false the polygons of the source are put together into one new group. Points and images
    // are taken over the same way in both modes.
    grouped.addPathVar(other, false);
    ASSERT_EQ(grouped.toPolygonLists().size(), 1); // one group of both
    EXPECT_EQ(grouped.toPolygonLists()[0], other.toPolygonList());
    EXPECT_EQ(grouped.toPoints().size(), 1);
    EXPECT_EQ(grouped.toImages().size(), 1);

    PathVariant unchanged = merged;
    // Adding an empty container must not leave an empty group behind in either mode, or the
    // comparison would fail.
    unchanged.addPathVar(PathVariant(), true);
    unchanged.addPathVar(PathVariant(), false);
    EXPECT_EQ(unchanged, merged);
}

TEST(PathVariantTest, TransformMapsPolygonsPointsAndImagePlacement)
{
    PathVariant p;
    p.addRect(QRectF(0, 0, 2, 1), true);
    p.addPoints({QPointF(1, 1), QPointF(-1, 0)});
    ImagePath image(greyImage(4, 2), QTransform::fromTranslate(10, 0)); // pixel -> mm
    p.addImage(image);

    const QTransform toDots = QTransform::fromScale(500, 500);
    // The polygon and point coordinates are mapped themselves, while an image keeps its pixels and
    // has only its placement matrix changed.
    p.transform(toDots);

    EXPECT_EQ(p.toPolygonList()[0], poly({{0, 0}, {1000, 0}, {1000, 500}, {0, 500}, {0, 0}}));
    EXPECT_EQ(p.toPoints(), QVector<QPointF>({QPointF(500, 500), QPointF(-500, 0)}));
    // Placement composed: pixel -> mm first, then mm -> dots.
    const ImagePath placed = p.toImages()[0];
    // Pixel (1, 1) moves to (11, 1) and is then scaled by 500 to (5500, 500). In the opposite
    // order the shift would not be scaled and x would be 510.
    EXPECT_EQ(placed.coordinate().map(QPointF(1, 1)), QPointF(5500, 500));
    // The 4 x 2 pixel image starts at x = 10, so its outline scales to x = 5000, width 2000 and
    // height 1000.
    EXPECT_EQ(placed.outlineRect(), QRectF(5000, 0, 2000, 1000));
    // The left edge comes from the lone point at -500, the right and lower edges from the image
    // (5000 + 2000 and 1000).
    EXPECT_EQ(p.boundingRect(), QRectF(QPointF(-500, 0), QPointF(7000, 1000)));
}

TEST(PathVariantTest, BoundingRectIncludesLonePoints)
{
    PathVariant p;
    p.addPoint(QPointF(3, 4));
    // A single point has a rectangle of size zero at its own place. QRectF::united skips a null
    // rectangle, so points have to enter the bounds by their coordinates and not as zero-sized
    // rectangles.
    EXPECT_EQ(p.boundingRect().topLeft(), QPointF(3, 4));
    EXPECT_EQ(p.boundingRect().size(), QSizeF(0, 0));
    p.addPoint(QPointF(-1, 6));
    EXPECT_EQ(p.boundingRect(), QRectF(QPointF(-1, 4), QPointF(3, 6)));
}

// Strokes are lines of their own: traced with the outlines, never part of
// a fill group, carried through merges and transforms.
TEST(PathVariantTest, StrokesAreTracedButNeverFilled)
{
    PathVariant p;
    p.addPolygonList({poly({{0, 0}, {4, 0}, {4, 4}, {0, 0}})});
    p.addStroke(poly({{1, -3}, {3, -3}}));
    // Dropped when added: the stroke list below has one entry, and (9, 9) does not widen the
    // bounding rectangle.
    p.addStroke(poly({{9, 9}})); // one point is no line
    EXPECT_EQ(p.toStrokes(), PolygonList({poly({{1, -3}, {3, -3}})}));
    ASSERT_EQ(p.toPolygonLists().size(), 1);
    EXPECT_EQ(p.toPolygonLists().first().size(), 1);
    // One polygon of the fill group plus one stroke, with the stroke last.
    EXPECT_EQ(p.toPolygonList().size(), 2);
    EXPECT_EQ(p.toPolygonList().last(), poly({{1, -3}, {3, -3}}));
    // The top edge at -3 comes from the stroke alone, as the triangle begins at y = 0.
    EXPECT_EQ(p.boundingRect(), QRectF(QPointF(0, -3), QPointF(4, 4)));

    // The merge flag governs fill groups only, so the stroke must arrive unchanged and add no
    // group in both modes.
    for (const bool merge : {true, false}) {
        PathVariant joined;
        joined.addPathVar(p, merge);
        EXPECT_EQ(joined.toStrokes(), p.toStrokes()) << merge;
        EXPECT_EQ(joined.toPolygonLists().size(), 1) << merge;
    }
    PathVariant moved = p;
    moved.transform(QTransform::fromTranslate(10, 0));
    EXPECT_EQ(moved.toStrokes().first(), poly({{11, -3}, {13, -3}}));
    // The copy is independent: transforming it leaves the original where it was.
    EXPECT_NE(moved, p);

    PathVariant strokeOnly;
    strokeOnly.addStroke(poly({{0, 0}, {1, 1}}));
    EXPECT_FALSE(strokeOnly.isEmpty());
    strokeOnly.clear();
    EXPECT_TRUE(strokeOnly.isEmpty());
}

} // namespace
