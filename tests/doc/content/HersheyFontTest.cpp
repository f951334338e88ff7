#include "doc/content/HersheyFont.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using Doc::HersheyFont;

namespace {

QRectF boundsOf(const QVector<QPolygonF>& polys)
{
    QRectF r;
    for (const QPolygonF& p : polys)
        r = r.isNull() ? p.boundingRect() : r.united(p.boundingRect());
    return r;
}

class HersheyFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(font.load(QStringLiteral("futural"), &error)) << error.toStdString();
    }
    HersheyFont font;
};

struct GlyphCase
{
    const char* name;
    char ch;
    double heightMm;
    int strokes;
    QRectF boundsMm;
    double advanceMm;
};

class HersheyGlyphTest : public HersheyFontTest, public ::testing::WithParamInterface<GlyphCase>
{
};

} // namespace

// Expected values worked out by hand from the glyph records of futural.jhf
// (cap height 21 font units, baseline at 9 units below 'R').
INSTANTIATE_TEST_SUITE_P(
    Futural, HersheyGlyphTest,
    ::testing::Values(
        // two stems and a bar; cap height 21 units -> 1 mm per unit
        GlyphCase{"H_capHeight", 'H', 21.0, 3, QRectF(4, 0, 14, 21), 22.0},
        // one stem, zero width
        GlyphCase{"I_singleStroke", 'I', 21.0, 1, QRectF(4, 0, 0, 21), 8.0},
        // descender below the baseline, half scale
        GlyphCase{"g_descender", 'g', 10.5, 2, QRectF(1.5, -3.5, 6.0, 10.5), 9.5},
        // blank glyph: advance only
        GlyphCase{"space_blank", ' ', 21.0, 0, QRectF(), 16.0}),
    [](const ::testing::TestParamInfo<GlyphCase>& row) { return std::string(row.param.name); });

TEST_P(HersheyGlyphTest, StrokesBoundsAndAdvance)
{
    const GlyphCase& c = GetParam();
    const QString text(QLatin1Char(c.ch));
    const QVector<QPolygonF> strokes = font.strokes(text, c.heightMm, 0.0);
    ASSERT_EQ(strokes.size(), c.strokes);
    for (const QPolygonF& s : strokes)
        EXPECT_GE(s.size(), 2) << "a stroke is an open polyline of at least two points";
    const QRectF b = boundsOf(strokes);
    EXPECT_NEAR(b.left(), c.boundsMm.left(), 1e-9);
    EXPECT_NEAR(b.right(), c.boundsMm.right(), 1e-9);
    EXPECT_NEAR(b.top(), c.boundsMm.top(), 1e-9);
    EXPECT_NEAR(b.bottom(), c.boundsMm.bottom(), 1e-9);
    EXPECT_NEAR(font.advanceMm(text, c.heightMm, 0.0), c.advanceMm, 1e-9);
}

TEST_F(HersheyFontTest, StringAdvancesByGlyphWidthPlusSpacing)
{
    const double h = 21.0, spacing = 1.5;
    const QVector<QPolygonF> one = font.strokes(QStringLiteral("H"), h, 0.0);
    const QVector<QPolygonF> two = font.strokes(QStringLiteral("HH"), h, spacing);
    ASSERT_EQ(two.size(), 2 * one.size());
    // The second H is the first shifted by its advance (22 mm) plus the spacing.
    for (int i = 0; i < one.size(); ++i)
        EXPECT_EQ(two.at(one.size() + i), one.at(i).translated(22.0 + spacing, 0.0));
    EXPECT_DOUBLE_EQ(font.advanceMm(QStringLiteral("HH"), h, spacing), 2 * 22.0 + spacing);
}

TEST_F(HersheyFontTest, CharactersWithoutGlyphAreSkipped)
{
    // U+00E9 and U+4E2D lie outside the font's ASCII range; '\n' and a tab below 32.
    const QString mixed = QStringLiteral("H\u00e9\u4e2d\n\tI");
    EXPECT_EQ(font.strokes(mixed, 10.0, 0.5), font.strokes(QStringLiteral("HI"), 10.0, 0.5));
    EXPECT_DOUBLE_EQ(font.advanceMm(mixed, 10.0, 0.5), font.advanceMm(QStringLiteral("HI"), 10.0, 0.5));
    QVector<QRectF> bounds;
    font.strokes(mixed, 10.0, 0.5, &bounds);
    EXPECT_EQ(bounds.size(), 2);
    EXPECT_FALSE(font.hasGlyph(0xe9));
    EXPECT_TRUE(font.hasGlyph('~'));
}

TEST_F(HersheyFontTest, NonPositiveHeightGivesNothing)
{
    for (const double h : {0.0, -5.0}) {
        EXPECT_TRUE(font.strokes(QStringLiteral("H"), h, 1.0).isEmpty()) << h;
        EXPECT_EQ(font.advanceMm(QStringLiteral("HH"), h, 1.0), 0.0) << h;
    }
}

TEST_F(HersheyFontTest, StrokesAreOpenAndYUp)
{
    // 'O' is one stroke drawn back to its start; it stays one open polyline.
    const QVector<QPolygonF> o = font.strokes(QStringLiteral("O"), 21.0, 0.0);
    ASSERT_EQ(o.size(), 1);
    // First point of futural's 'O' is "PF": x = -2 + 11, y = 9 + 12 above the baseline.
    EXPECT_EQ(o.first().first(), QPointF(9.0, 21.0));
}

namespace {

struct ParseCase
{
    const char* name;
    QByteArray data;
    bool ok;
    int glyphCount;
};

class HersheyParseTest : public ::testing::TestWithParam<ParseCase>
{
};

// Two glyphs: a blank space and '!' made of two strokes.
const QByteArray kSpaceAndBang = "12345  1JZ\n"
                                 "12345  9MWRFRT RRYQZR[SZRY\n";

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Records, HersheyParseTest,
    ::testing::Values(
        ParseCase{"oneRecordPerLine", kSpaceAndBang, true, 2},
        // the '!' record wrapped after its fourth pair, as older files do
        ParseCase{"wrappedRecord", "12345  1JZ\n12345  9MWRFRT R\nRYQZR[SZRY\n", true, 2},
        // wrapped right after the header, CRLF line ends, blank line between records
        ParseCase{"wrappedAfterHeaderCrlf", "12345  1JZ\r\n\r\n12345  9\r\nMWRFRT RRYQZR[SZRY\r\n", true, 2},
        // the pair count promises more data than the file holds
        ParseCase{"truncatedRecord", "12345  1JZ\n12345  9MWRFRT\n", false, 0},
        // the pair count is not a number
        ParseCase{"badHeader", "12345  xJZ\n", false, 0},
        // nothing at all
        ParseCase{"empty", "", false, 0}),
    [](const ::testing::TestParamInfo<ParseCase>& row) { return std::string(row.param.name); });

TEST_P(HersheyParseTest, ParsesRecordsAcrossLines)
{
    const ParseCase& c = GetParam();
    HersheyFont font;
    QString error;
    ASSERT_EQ(font.loadFromData(c.data, QStringLiteral("test.jhf"), &error), c.ok) << error.toStdString();
    EXPECT_EQ(font.glyphCount(), c.glyphCount);
    if (!c.ok) {
        EXPECT_TRUE(error.contains(QLatin1String("test.jhf"))) << error.toStdString();
        EXPECT_FALSE(font.isLoaded());
        return;
    }
    // Every accepted form yields the same '!' as the single-line record.
    HersheyFont reference;
    ASSERT_TRUE(reference.loadFromData(kSpaceAndBang, QStringLiteral("ref"), nullptr));
    const HersheyFont::Glyph* bang = font.glyph('!');
    ASSERT_NE(bang, nullptr);
    EXPECT_EQ(bang->left, -5);
    EXPECT_EQ(bang->right, 5);
    ASSERT_EQ(bang->strokes.size(), 2);
    EXPECT_EQ(bang->strokes, reference.glyph('!')->strokes);
    EXPECT_EQ(bang->strokes.at(0), QPolygonF(QVector<QPointF>{QPointF(0, -12), QPointF(0, 2)}));
}

TEST(HersheyFontLoad, ErrorsNameTheFont)
{
    struct Case
    {
        const char* name;
        QString font;
    };
    const Case cases[] = {
        {"unknownName", QStringLiteral("no-such-font")},
        {"missingPath", QStringLiteral("/nonexistent/dir/font.jhf")},
        {"empty", QString()},
    };
    for (const Case& c : cases) {
        HersheyFont font;
        QString error;
        EXPECT_FALSE(font.load(c.font, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_FALSE(font.isLoaded()) << c.name;
    }
}

TEST(HersheyFontLoad, LoadsByPathAndFailedLoadEmptiesFont)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mine.jhf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kSpaceAndBang);
    file.close();

    HersheyFont font;
    ASSERT_TRUE(font.load(path, nullptr));
    EXPECT_EQ(font.fileName(), path);
    EXPECT_EQ(font.glyphCount(), 2);
    EXPECT_FALSE(font.load(QStringLiteral("no-such-font"), nullptr));
    EXPECT_EQ(font.glyphCount(), 0);
}
