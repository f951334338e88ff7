/*
 * These tests load the default outline font and check the polygons it produces for a text,
 * measured in millimetres with y pointing up from the baseline. The helpers work out areas, bounds
 * and distances from those polygons, so the results are judged by geometry and not by stored point
 * lists. The fixture loads a fresh font for each test, and the load-error tests use fonts of their
 * own because they need one that is not loaded. The flattening tolerance is state of the font
 * object, which is why the accuracy test compares two separately loaded fonts.
 */
#include "doc/content/OutlineFont.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using Doc::OutlineFont;

namespace {

// Shoelace formula, where the sign tells the turning direction: positive is counter-clockwise with
// y up. The loop does not link the last point to the first, so the polygon must already repeat its
// first point at the end. The square (0,0), (1,0), (1,1), (0,1), (0,0) sums to 2 and gives 1.
double signedArea(const QPolygonF& p)
{
    double a = 0.0;
    for (int i = 0; i + 1 < p.size(); ++i)
        a += p[i].x() * p[i + 1].y() - p[i + 1].x() * p[i].y();
    return a / 2.0;
}

// QRectF calls the smaller y "top", so with y pointing up, top() is the lowest edge of the text
// and bottom() the highest. The null check lets the first polygon set the rectangle, so the point
// (0, 0) is not drawn into it. An empty list gives a null rectangle.
QRectF boundsOf(const QVector<QPolygonF>& polys)
{
    QRectF r;
    for (const QPolygonF& p : polys)
        r = r.isNull() ? p.boundingRect() : r.united(p.boundingRect());
    return r;
}

// Projects p onto the line through a and b and clamps the position t to the segment, so points
// beyond an end are measured to that end. For a = (0,0), b = (2,0) and p = (5,4), t is 10 / 4 =
// 2.5, clamped to 1, and the distance is hypot(3, 4) = 5. A segment of zero length would divide by
// zero, so t is set to 0 there.
double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// Tries every edge of every polygon. With no edges at all the result stays at the largest double,
// so an empty reference makes a tolerance check fail instead of passing unnoticed.
double distanceToPolygons(const QPointF& p, const QVector<QPolygonF>& polys)
{
    double best = std::numeric_limits<double>::max();
    for (const QPolygonF& poly : polys)
        for (int i = 0; i + 1 < poly.size(); ++i)
            best = std::min(best, distanceToSegment(p, poly[i], poly[i + 1]));
    return best;
}

class OutlineFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // rely on a loaded font.
        ASSERT_TRUE(font.load(OutlineFont::defaultFontPath(), &error)) << error.toStdString();
    }
    OutlineFont font;
};

} // namespace

TEST_F(OutlineFontTest, LetterOIsOuterContourAndHoleOfOppositeOrientation)
{
    const QVector<QPolygonF> o = font.outlines(QStringLiteral("O"), 10.0, 0.0);
    ASSERT_EQ(o.size(), 2);
    for (const QPolygonF& contour : o) {
        EXPECT_TRUE(contour.isClosed()) << "last point repeats the first";
        EXPECT_GT(contour.size(), 8) << "curves are flattened into many points";
    }
    // The product is negative just when the two signs differ, so the test does not depend on which
    // direction the font gives its outer contours.
    const double a0 = signedArea(o[0]), a1 = signedArea(o[1]);
    EXPECT_LT(a0 * a1, 0.0) << "outer contour and hole turn opposite ways";
    // The hole lies inside the outer contour.
    const int outer = std::abs(a0) > std::abs(a1) ? 0 : 1;
    const QPolygonF& hole = o[1 - outer];
    EXPECT_TRUE(o[outer].boundingRect().contains(hole.boundingRect()));
    // Nested bounding boxes alone do not prove that the hole is inside the curve, so one of its
    // points is tested against the contour as well.
    EXPECT_TRUE(o[outer].containsPoint(hole.first(), Qt::OddEvenFill));
}

TEST_F(OutlineFontTest, BoundsScaleWithHeight)
{
    const QRectF ref = boundsOf(font.outlines(QStringLiteral("H"), 10.0, 0.0));
    // The cap height is the text height.
    EXPECT_NEAR(ref.bottom(), 10.0, 1e-9);
    EXPECT_NEAR(ref.top(), 0.0, 1e-9);
    struct Case
    {
        const char* name;
        double heightMm;
    };
    const Case cases[] = {{"small", 1.0}, {"half", 5.0}, {"double", 20.0}, {"large", 123.4}};
    for (const Case& c : cases) {
        const QRectF b = boundsOf(font.outlines(QStringLiteral("H"), c.heightMm, 0.0));
        // Each size is compared with the 10 mm reference, for example 5 mm gives k = 0.5. The
        // limit of 1e-9 demands purely linear scaling, so rounding to pixels or to whole font
        // units would fail.
        const double k = c.heightMm / 10.0;
        EXPECT_NEAR(b.left(), ref.left() * k, 1e-9) << c.name;
        EXPECT_NEAR(b.width(), ref.width() * k, 1e-9) << c.name;
        EXPECT_NEAR(b.height(), c.heightMm, 1e-9) << c.name;
        EXPECT_NEAR(font.advanceMm(QStringLiteral("H"), c.heightMm, 0.0),
                    font.advanceMm(QStringLiteral("H"), 10.0, 0.0) * k, 1e-9) << c.name;
    }
}

TEST_F(OutlineFontTest, DescenderGoesBelowBaseline)
{
    const QRectF g = boundsOf(font.outlines(QStringLiteral("g"), 10.0, 0.0));
    // A negative top() is the part below the baseline, since y points up.
    EXPECT_LT(g.top(), -1.0);
    EXPECT_GT(g.bottom(), 5.0);
}

TEST_F(OutlineFontTest, FlatteningStaysWithinTolerance)
{
    // Midpoints of the coarse chords are where a flattened curve strays most;
    // measure them against a much finer flattening of the same curves.
    OutlineFont fine;
    ASSERT_TRUE(fine.load(OutlineFont::defaultFontPath(), nullptr));
    fine.setToleranceMm(0.001);
    const QString text = QStringLiteral("S@");
    const double heightMm = 50.0;
    for (const double toleranceMm : {0.2, 0.05, 0.01}) {
        font.setToleranceMm(toleranceMm);
        const QVector<QPolygonF> coarse = font.outlines(text, heightMm, 0.0);
        const QVector<QPolygonF> reference = fine.outlines(text, heightMm, 0.0);
        double worst = 0.0;
        for (const QPolygonF& poly : coarse)
            for (int i = 0; i + 1 < poly.size(); ++i)
                worst = std::max(worst, distanceToPolygons((poly[i] + poly[i + 1]) / 2.0, reference));
        // The reference is itself flattened with a tolerance of 0.001 mm, so the limit gets 0.002
        // mm of slack for its own error.
        EXPECT_LE(worst, toleranceMm + 0.002) << "tolerance " << toleranceMm;
    }
}

TEST_F(OutlineFontTest, SpacingShiftsFollowingGlyphs)
{
    QVector<QRectF> plain, spaced;
    font.outlines(QStringLiteral("HIH"), 10.0, 0.0, &plain);
    font.outlines(QStringLiteral("HIH"), 10.0, 2.0, &spaced);
    ASSERT_EQ(plain.size(), 3);
    ASSERT_EQ(spaced.size(), 3);
    // The spacing adds up along the line: the three glyphs move by 0, 2 and 4 mm.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(spaced[i].left() - plain[i].left(), 2.0 * i, 1e-9) << "glyph " << i;
    // Three glyphs have two gaps, so the advance grows by 2 * 2 = 4 mm. No spacing is added after
    // the last glyph.
    EXPECT_NEAR(font.advanceMm(QStringLiteral("HIH"), 10.0, 2.0),
                font.advanceMm(QStringLiteral("HIH"), 10.0, 0.0) + 4.0, 1e-9);
}

TEST_F(OutlineFontTest, UnicodeTextAndMissingGlyphs)
{
    // Latin-1, Greek and Cyrillic letters all have outlines in the default font.
    QVector<QRectF> bounds;
    const QVector<QPolygonF> polys = font.outlines(QStringLiteral("\u00c4\u03a9\u0416"), 10.0, 0.0, &bounds);
    EXPECT_EQ(bounds.size(), 3);
    for (const QRectF& b : bounds)
        EXPECT_GT(b.height(), 9.0);
    // Bounds hold one entry per glyph, while polygons hold one per contour, so letters with holes
    // or separate marks make this list the longer one.
    EXPECT_GE(polys.size(), 4);

    // A private-use character the font lacks is skipped without advance.
    const uint missing = 0xF8FF;
    ASSERT_FALSE(font.hasGlyph(missing));
    const QString withMissing = QStringLiteral("A") + QString::fromUcs4(&missing, 1) + QStringLiteral("V");
    // The spacing of 1 mm is what makes this strict: if the skipped character still took a letter
    // gap, the V would sit 1 mm further right.
    EXPECT_EQ(font.outlines(withMissing, 10.0, 1.0), font.outlines(QStringLiteral("AV"), 10.0, 1.0));
    // The space places a blank glyph.
    font.outlines(QStringLiteral("A A"), 10.0, 0.0, &bounds);
    // The same vector held three entries from the first call, so a size of 3 and not 6 shows that
    // the list is replaced and not appended to.
    ASSERT_EQ(bounds.size(), 3);
    // The blank keeps its place as a null rectangle, so the index in the list still matches the
    // glyph's position in the text.
    EXPECT_TRUE(bounds[1].isNull());
}

TEST_F(OutlineFontTest, KerningNarrowsPairsWhenTheFontHasIt)
{
    if (!font.hasKerning())
        GTEST_SKIP() << "the default font has no kerning table";
    const double pair = font.advanceMm(QStringLiteral("AV"), 10.0, 0.0);
    // A letter laid out alone has no neighbour to kern with, so this sum is the width of the pair
    // without kerning.
    const double apart = font.advanceMm(QStringLiteral("A"), 10.0, 0.0) + font.advanceMm(QStringLiteral("V"), 10.0, 0.0);
    EXPECT_LT(pair, apart);
}

TEST(OutlineFontLoad, ErrorsNameTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString garbage = dir.filePath(QStringLiteral("garbage.ttf"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a font");
    file.close();

    struct Case
    {
        const char* name;
        QString path;
    };
    // The directory is a path that exists but cannot be read as a font file, which a mere check
    // for existence would let through.
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("none.ttf"))},
        {"notAFont", garbage},
        {"directory", dir.path()},
    };
    for (const Case& c : cases) {
        OutlineFont font;
        QString error;
        EXPECT_FALSE(font.load(c.path, &error)) << c.name;
        EXPECT_TRUE(error.contains(c.path)) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(font.isLoaded()) << c.name;
        // Asking a font that failed to load for outlines must give an empty list, so callers can
        // go on without checking isLoaded() first.
        EXPECT_TRUE(font.outlines(QStringLiteral("A"), 10.0, 0.0).isEmpty()) << c.name;
    }
}
