/*
 * These tests place text with TextLayout and compare the resulting rectangles with positions
 * worked out by hand, in millimetres with y pointing up. The layout is configured through setters
 * (font, height, spacing, alignment, origin, rotation) and then asked for polygons with layout()
 * or for one rectangle per glyph with glyphBounds(). A Hershey font gives open strokes and an
 * outline font gives closed contours, and both go through the same placement. The fixture's
 * Hershey setup makes one font unit equal to 1 mm, so the expected numbers can be read straight
 * from the glyph.
 */
#include "doc/content/TextLayout.h"

#include "doc/content/HersheyFont.h"
#include "doc/content/OutlineFont.h"

#include <gtest/gtest.h>

using Doc::HersheyFont;
using Doc::OutlineFont;
using Doc::TextLayout;

namespace {

// Compares the four edges instead of the rectangles themselves, so a failure names the edge that
// moved. The small margin absorbs the rounding of the rotation's sine and cosine.
void expectRectNear(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.left(), expected.left(), 1e-9) << what;
    EXPECT_NEAR(actual.right(), expected.right(), 1e-9) << what;
    EXPECT_NEAR(actual.top(), expected.top(), 1e-9) << what;
    EXPECT_NEAR(actual.bottom(), expected.bottom(), 1e-9) << what;
}

class TextLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hershey.load(QStringLiteral("futural"), nullptr));
        ASSERT_TRUE(outline.load(OutlineFont::defaultFontPath(), nullptr));
        // futural at 21 mm: 1 mm per font unit; "H" is 22 mm wide with
        // stems at 4 and 18 mm, cap top at 21 mm.
        layout.setHersheyFont(&hershey);
        layout.setHeightMm(21.0);
        layout.setLetterSpacingMm(0.0);
        layout.setLineSpacingMm(4.0);
    }
    // The layout is given pointers to the two fonts. Members are destroyed in reverse order, so
    // declaring the fonts first keeps them alive for as long as the layout exists.
    HersheyFont hershey;
    OutlineFont outline;
    TextLayout layout;
};

struct AlignCase
{
    const char* name;
    TextLayout::Alignment alignment;
    QRectF boundsMm; // of "H" with the origin at (100, 50)
};

class TextLayoutAlignTest : public TextLayoutTest, public ::testing::WithParamInterface<AlignCase>
{
};

} // namespace

// The stems at 4 and 18 mm are added to the start of the 22 mm advance box: 100 + 4 = 104 for
// left, 89 + 4 = 93 for centre and 78 + 4 = 82 for right. Alignment therefore goes by the advance
// width and not by the visible ink, which is why right-aligned text ends 4 mm short of the origin.
// The row name becomes part of the test name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Alignments, TextLayoutAlignTest,
    ::testing::Values(
        // the advance box [100, 122] starts at the origin
        AlignCase{"left", TextLayout::Left, QRectF(QPointF(104, 50), QPointF(118, 71))},
        // the advance box [89, 111] is centred on the origin
        AlignCase{"centre", TextLayout::Centre, QRectF(QPointF(93, 50), QPointF(107, 71))},
        // the advance box [78, 100] ends at the origin
        AlignCase{"right", TextLayout::Right, QRectF(QPointF(82, 50), QPointF(96, 71))}),
    [](const ::testing::TestParamInfo<AlignCase>& row) { return std::string(row.param.name); });

TEST_P(TextLayoutAlignTest, PlacesLineRelativeToOrigin)
{
    layout.setAlignment(GetParam().alignment);
    layout.setOriginMm(QPointF(100, 50));
    TextLayout::Result result;
    ASSERT_TRUE(layout.layout(QStringLiteral("H"), &result));
    EXPECT_FALSE(result.closed);
    // The "H" is drawn as three separate pen strokes, the two stems and the bar.
    EXPECT_EQ(result.polygons.size(), 3);
    expectRectNear(result.boundingRect, GetParam().boundsMm, GetParam().name);
}

TEST_F(TextLayoutTest, LinesStepDownByHeightPlusLineSpacingAndAlignEach)
{
    layout.setAlignment(TextLayout::Centre);
    // The pair "\r\n" has to count as a single line break and must not add a glyph of its own, so
    // three letters give three rectangles.
    const QVector<QRectF> glyphs = layout.glyphBounds(QStringLiteral("HH\r\nH"));
    ASSERT_EQ(glyphs.size(), 3);
    // First line: two H's centred, [-22, 22].
    expectRectNear(glyphs[0], QRectF(QPointF(-18, 0), QPointF(-4, 21)), "line 1, glyph 1");
    // The line starts at -22, so the first stems are at -22 + 4 = -18 and -22 + 18 = -4, and the
    // second H starts at 0. The single H of line two starts at -11, which gives -7 and 7, and its
    // top is at -25 + 21 = -4.
    expectRectNear(glyphs[1], QRectF(QPointF(4, 0), QPointF(18, 21)), "line 1, glyph 2");
    // Second line: baseline 21 + 4 mm lower, centred on its own width.
    expectRectNear(glyphs[2], QRectF(QPointF(-7, -25), QPointF(7, -4)), "line 2");

    TextLayout::Result result;
    ASSERT_TRUE(layout.layout(QStringLiteral("HH\r\nH"), &result));
    EXPECT_EQ(result.polygons.size(), 9);
    expectRectNear(result.boundingRect, QRectF(QPointF(-18, -25), QPointF(18, 21)), "whole text");
}

TEST_F(TextLayoutTest, RotationTurnsAboutTheOrigin)
{
    struct Case
    {
        const char* name;
        double degrees;
        QRectF boundsMm; // of "H", left aligned at origin (10, 10)
    };
    // A half turn maps (x, y) to (-x, -y), so 4..18 becomes -18..-4, and a quarter turn back maps
    // it to (y, -x). The full turn must land on the unrotated position again.
    const Case cases[] = {
        // (x, y) -> (-y, x): stems from x 4..18 become y 4..18
        {"quarterTurn", 90.0, QRectF(QPointF(10 - 21, 10 + 4), QPointF(10, 10 + 18))},
        {"halfTurn", 180.0, QRectF(QPointF(10 - 18, 10 - 21), QPointF(10 - 4, 10))},
        {"minusQuarter", -90.0, QRectF(QPointF(10, 10 - 18), QPointF(10 + 21, 10 - 4))},
        {"fullTurn", 360.0, QRectF(QPointF(14, 10), QPointF(28, 31))},
    };
    // An origin away from (0, 0) tells a turn about the text origin from a turn about the
    // coordinate origin. The alignment is not set here, so the test relies on left being the
    // default.
    layout.setOriginMm(QPointF(10, 10));
    for (const Case& c : cases) {
        // The angle is absolute and replaces the one before. If the turns added up, the second
        // case would end at 270 degrees.
        layout.setRotationDeg(c.degrees);
        TextLayout::Result result;
        ASSERT_TRUE(layout.layout(QStringLiteral("H"), &result)) << c.name;
        expectRectNear(result.boundingRect, c.boundsMm, c.name);
        const QVector<QRectF> glyphs = layout.glyphBounds(QStringLiteral("H"));
        ASSERT_EQ(glyphs.size(), 1) << c.name;
        expectRectNear(glyphs[0], c.boundsMm, c.name);
    }
}

TEST_F(TextLayoutTest, OutlineFontGivesClosedContoursOfTheSameLayout)
{
    // The fixture has already set a Hershey font, so the closed contours checked below also show
    // that the font set last is the one in use.
    layout.setOutlineFont(&outline);
    layout.setHeightMm(10.0);
    layout.setAlignment(TextLayout::Right);
    TextLayout::Result result;
    ASSERT_TRUE(layout.layout(QStringLiteral("AO"), &result));
    EXPECT_TRUE(result.closed);
    for (const QPolygonF& p : result.polygons)
        EXPECT_TRUE(p.isClosed());
    // Right aligned: nothing extends past the origin, cap height 10 mm.
    EXPECT_LE(result.boundingRect.right(), 1e-9);
    // The right edge may stay short of the origin by the blank margin of the last letter, but by
    // less than 2 mm. Without this lower limit, text placed far too far left would pass.
    EXPECT_GT(result.boundingRect.right(), -2.0);
    EXPECT_NEAR(result.boundingRect.bottom(), 10.0, 0.2); // 'O' overshoots the cap height a little
    EXPECT_EQ(result.boundingRect, TextLayout::boundsOf(result.polygons));
}

TEST_F(TextLayoutTest, RefusesWithoutFontOrHeight)
{
    struct Case
    {
        const char* name;
        bool withFont;
        double heightMm;
    };
    // Each row breaks a single condition. The row without a font has a valid height and the rows
    // with a bad height have a font, so a refusal can be traced to one cause.
    const Case cases[] = {{"noFont", false, 5.0}, {"zeroHeight", true, 0.0}, {"negativeHeight", true, -3.0}};
    for (const Case& c : cases) {
        // A new layout is used because the one in the fixture already has a font.
        TextLayout l;
        if (c.withFont)
            l.setHersheyFont(&hershey);
        l.setHeightMm(c.heightMm);
        TextLayout::Result result;
        QString error;
        EXPECT_FALSE(l.layout(QStringLiteral("H"), &result, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_TRUE(result.polygons.isEmpty()) << c.name;
    }
}

TEST_F(TextLayoutTest, EmptyTextGivesNothing)
{
    TextLayout::Result result;
    // Empty text is a valid request that succeeds with no polygons, unlike a missing font or
    // height, which returns false.
    ASSERT_TRUE(layout.layout(QString(), &result));
    EXPECT_TRUE(result.polygons.isEmpty());
    EXPECT_TRUE(result.boundingRect.isNull());
}
