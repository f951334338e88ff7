/*
 * Encodes texts as barcode polygons and checks them against other views of the same symbol: zint's
 * bitmap, the polygons sampled back into modules, and the area they enclose. The helpers bring
 * bitmap and polygons into the same form, one bit per module with the top row first, so that they
 * compare directly with the geometry's own matrix. The parameterised tests run this over the four
 * symbologies. The remaining tests cover bar height, refused and accepted content, type names, and
 * repeated encoding on several threads.
 */
#include "doc/content/BarcodeGeometry.h"

#include <gtest/gtest.h>

#include <zint.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using Doc::BarcodeGeometry;

namespace {

// Lets unique_ptr release the symbol through zint, which also frees the bitmap it owns, on the
// early returns as well.
struct SymbolDeleter
{
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// zint's own raster of the symbol, read back to one value per module: the
// reference the geometry is compared against, independent of how the
// geometry reads the encoded rows.
QVector<QBitArray> zintRaster(BarcodeGeometry::Type type, const QByteArray& text)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
    switch (type) {
    // DM_SQUARE keeps zint from choosing one of the rectangular Data Matrix sizes.
    case BarcodeGeometry::DataMatrix: s->symbology = BARCODE_DATAMATRIX; s->option_3 = DM_SQUARE; break;
    case BarcodeGeometry::QrCode: s->symbology = BARCODE_QRCODE; break;
    case BarcodeGeometry::Code128: s->symbology = BARCODE_CODE128; break;
    case BarcodeGeometry::Ean13: s->symbology = BARCODE_EANX; break;
    }
    // Makes zint read the bytes as UTF-8, which is how the case texts are written.
    s->input_mode = UNICODE_MODE;
    // Readable text below the bars would add to the bitmap height that is used further down.
    s->show_hrt = 0;
    // Codes below ZINT_ERROR are success or warnings and still leave a usable bitmap. An empty
    // result makes the comparison in the test fail.
    if (ZBarcode_Encode_and_Buffer(s.get(), reinterpret_cast<const unsigned char*>(text.constData()),
                                   text.size(), 0) >= ZINT_ERROR)
        return {};
    const int px = s->bitmap_width / s->width; // pixels per module
    // The bitmap must be a whole number of pixels per module and have no side margin, or the
    // samples would drift into neighbouring columns. A symbol 18 modules wide in 36 pixels gives
    // px = 2.
    if (px <= 0 || s->bitmap_width != px * s->width)
        return {};
    const bool linear = type == BarcodeGeometry::Code128 || type == BarcodeGeometry::Ean13;
    // A linear code is a single row of bars whatever its height in pixels; the other types have
    // square modules, so px also divides the height.
    const int rows = linear ? 1 : s->bitmap_height / px;
    QVector<QBitArray> out(rows, QBitArray(s->width));
    for (int r = 0; r < rows; ++r) {
        // Samples the middle of a module, away from its edges: with px = 2, row 3 is read at pixel
        // row 3 * 2 + 1 = 7.
        const int y = linear ? s->bitmap_height / 2 : r * px + px / 2;
        for (int c = 0; c < s->width; ++c) {
            // The buffer holds 3 bytes per pixel, row after row from the top. The symbol is black
            // on white, so one channel is enough to tell dark from light.
            const unsigned char* rgb = s->bitmap + 3 * (size_t(y) * s->bitmap_width + c * px + px / 2);
            out[r].setBit(c, rgb[0] < 128);
        }
    }
    return out;
}

// The geometry's polygons sampled at every module centre (even-odd over all
// polygons), back to a module matrix.
QVector<QBitArray> rasterise(const BarcodeGeometry& g)
{
    const int rows = g.rowCount(), cols = g.columnCount(), q = g.quietZoneModules();
    const double m = g.moduleSizeMm();
    const bool linear = BarcodeGeometry::isLinear(g.type());
    QVector<QBitArray> out(rows, QBitArray(cols));
    for (int r = 0; r < rows; ++r) {
        // Polygon y points up while row 0 is the top row, hence the subtraction. With 18 rows and
        // a quiet zone of 2, row 0 is sampled at 19.5 modules of a total height of 22. Linear
        // codes have no quiet zone above or below, so q is left out.
        const double y = linear ? (rows - r - 0.5) * g.rowHeightMm() : (q + rows - r - 0.5) * m;
        for (int c = 0; c < cols; ++c) {
            const QPointF centre((q + c + 0.5) * m, y);
            int inside = 0;
            for (const QPolygonF& p : g.polygons())
                inside += p.containsPoint(centre, Qt::OddEvenFill) ? 1 : 0;
            // A light module in a hole lies inside both the outer outline and the hole's outline,
            // so its count is 2 and it stays light. A dark island within that hole counts 3 and is
            // dark.
            out[r].setBit(c, inside % 2 == 1);
        }
    }
    return out;
}

// Signed area by the shoelace formula, positive for counter-clockwise outlines with y up. Holes
// wound the other way therefore subtract when areas are summed. The loop does not join the last
// point to the first, so the polygon must repeat its first point at the end.
double area(const QPolygonF& p)
{
    double a = 0.0;
    for (int i = 0; i + 1 < p.size(); ++i)
        a += p[i].x() * p[i + 1].y() - p[i + 1].x() * p[i].y();
    return a / 2.0;
}

int darkCount(const QVector<QBitArray>& modules)
{
    int n = 0;
    for (const QBitArray& row : modules)
        n += row.count(true);
    return n;
}

// Runs of dark modules in one row.
int barCount(const QBitArray& row)
{
    int bars = 0;
    // A bar starts at a dark module whose left neighbour is light or absent: 1101 has 2 bars.
    for (int i = 0; i < row.size(); ++i)
        bars += row.testBit(i) && (i == 0 || !row.testBit(i - 1)) ? 1 : 0;
    return bars;
}

struct SymbolCase
{
    const char* name;
    BarcodeGeometry::Type type;
    const char* text;
    double moduleMm;
    int quietModules;
    // False for the EAN-13 row, which is checked by sampling and area but not against the bitmap.
    bool compareWithZintRaster;
};

class BarcodeSymbolTest : public ::testing::TestWithParam<SymbolCase>
{
};

} // namespace

// Each row runs through both TEST_P bodies below. The UTF-8 literal is split before "e 42" because
// e is a hex digit and would otherwise be read as part of the \x9f escape.
INSTANTIATE_TEST_SUITE_P(
    Symbols, BarcodeSymbolTest,
    ::testing::Values(
        SymbolCase{"dataMatrix", BarcodeGeometry::DataMatrix, "VX-2024-000123", 0.35, 2, true},
        // UTF-8 content, no quiet zone
        SymbolCase{"dataMatrixUtf8", BarcodeGeometry::DataMatrix, "Gr\xc3\xb6\xc3\x9f" "e 42", 0.5, 0, true},
        SymbolCase{"qr", BarcodeGeometry::QrCode, "https://example.com/part?sn=000123", 0.25, 4, true},
        SymbolCase{"code128", BarcodeGeometry::Code128, "LOT 7781-A", 0.2, 10, true},
        // 12 digits: zint adds the check digit
        SymbolCase{"ean13", BarcodeGeometry::Ean13, "400638133393", 0.33, 11, false}),
    [](const ::testing::TestParamInfo<SymbolCase>& row) { return std::string(row.param.name); });

TEST_P(BarcodeSymbolTest, PolygonsReproduceTheModuleMatrix)
{
    const SymbolCase& c = GetParam();
    BarcodeGeometry g;
    QString error;
    ASSERT_TRUE(g.encode(c.type, QString::fromUtf8(c.text), c.moduleMm, c.quietModules, 0.0, &error))
        << error.toStdString();
    ASSERT_TRUE(g.isValid());
    if (c.compareWithZintRaster) {
        // Ties the module matrix to zint's drawing. The next check ties the polygons to that
        // matrix, so together they compare the polygons with zint.
        EXPECT_EQ(g.modules(), zintRaster(c.type, QByteArray(c.text)));
    }
    EXPECT_EQ(rasterise(g), g.modules());

    // The merged outlines cover exactly the dark modules: outer areas minus holes.
    double covered = 0.0;
    for (const QPolygonF& p : g.polygons()) {
        EXPECT_TRUE(p.isClosed());
        covered += area(p);
    }
    // Area of one module. The row height equals the module size for square modules and the bar
    // height for linear codes.
    const double cell = c.moduleMm * g.rowHeightMm();
    // Only the sum's size matters: whether outer outlines run clockwise or not is left open, as
    // long as holes run the opposite way.
    EXPECT_NEAR(std::abs(covered), darkCount(g.modules()) * cell, 1e-6);
    // Neighbours were merged: one outline per bar of a 1-D code, far fewer
    // outlines than dark modules in a 2-D code.
    if (BarcodeGeometry::isLinear(c.type)) {
        // Bars are separated by light modules, so no two of them can share an outline.
        EXPECT_EQ(g.polygons().size(), barCount(g.modules().first()));
    } else {
        EXPECT_LT(g.polygons().size(), darkCount(g.modules()) / 2);
    }
}

TEST_P(BarcodeSymbolTest, QuietZoneSurroundsTheSymbol)
{
    const SymbolCase& c = GetParam();
    BarcodeGeometry g;
    ASSERT_TRUE(g.encode(c.type, QString::fromUtf8(c.text), c.moduleMm, c.quietModules, 0.0, nullptr));
    const double m = c.moduleMm, q = c.quietModules;
    const QSizeF size = g.sizeMm();
    // The quiet zone is counted on both sides: EAN-13 has 95 + 2 * 11 = 117 modules, 38.61 mm at
    // 0.33 mm each.
    EXPECT_NEAR(size.width(), (g.columnCount() + 2 * q) * m, 1e-9);
    // The height of linear codes follows the bar height instead and is checked in
    // LinearCodesUseTheBarHeight.
    if (!BarcodeGeometry::isLinear(c.type)) {
        EXPECT_NEAR(size.height(), (g.rowCount() + 2 * q) * m, 1e-9);
    }
    QRectF ink;
    for (const QPolygonF& p : g.polygons())
        ink = ink.isNull() ? p.boundingRect() : ink.united(p.boundingRect());
    // Every symbol here has dark modules in its first and last column.
    EXPECT_NEAR(ink.left(), q * m, 1e-9);
    EXPECT_NEAR(ink.right(), size.width() - q * m, 1e-9);
}

TEST(BarcodeGeometry, LinearCodesUseTheBarHeight)
{
    struct Case
    {
        const char* name;
        double barHeightMm;
        double expectedMm;
    };
    const Case cases[] = {
        {"given", 8.0, 8.0},
        // zint's default of 50 modules at 0.2 mm
        {"default", 0.0, 10.0},
    };
    for (const Case& c : cases) {
        BarcodeGeometry g;
        ASSERT_TRUE(g.encode(BarcodeGeometry::Code128, QStringLiteral("12345"), 0.2, 10, c.barHeightMm, nullptr));
        EXPECT_EQ(g.rowCount(), 1) << c.name;
        EXPECT_NEAR(g.sizeMm().height(), c.expectedMm, 1e-9) << c.name;
        // QRectF calls the smaller y "top", so the bars stand on 0 and fill the full height. The
        // 10 quiet modules widen the symbol but do not raise it.
        for (const QPolygonF& p : g.polygons()) {
            EXPECT_NEAR(p.boundingRect().top(), 0.0, 1e-9) << c.name;
            EXPECT_NEAR(p.boundingRect().bottom(), c.expectedMm, 1e-9) << c.name;
        }
    }
}

TEST(BarcodeGeometry, UnencodableContentIsRefusedWithAReason)
{
    struct Case
    {
        const char* name;
        BarcodeGeometry::Type type;
        QString text;
        double moduleMm;
        int quietModules;
        // Rows that leave this out ask for the default bar height, so their refusal must come from
        // another argument.
        double barHeightMm = 0.0;
    };
    // NaN needs its own rows because every ordered comparison with it is false, so a plain "<= 0"
    // test lets it through. The quiet zone of 1 << 30 is chosen for its doubling: 2 * 1073741824
    // is one more than a 32-bit int can hold. The long texts exceed the largest symbol of their
    // type.
    const Case cases[] = {
        {"hugeBar", BarcodeGeometry::Code128, QStringLiteral("A"), 0.2, 10, 1e300},
        {"nanBar", BarcodeGeometry::Code128, QStringLiteral("A"), 0.2, 10, std::nan("")},
        {"eanLetters", BarcodeGeometry::Ean13, QStringLiteral("40063813ABCD"), 0.33, 11},
        {"eanTooLong", BarcodeGeometry::Ean13, QStringLiteral("40063813339312345"), 0.33, 11},
        {"eanWrongCheckDigit", BarcodeGeometry::Ean13, QStringLiteral("4006381333932"), 0.33, 11},
        // Shorter input would otherwise come out as EAN-8 or an add-on alone.
        {"eanSevenDigits", BarcodeGeometry::Ean13, QStringLiteral("9638507"), 0.33, 11},
        {"eanFiveDigits", BarcodeGeometry::Ean13, QStringLiteral("12345"), 0.33, 11},
        {"eanTwoDigits", BarcodeGeometry::Ean13, QStringLiteral("12"), 0.33, 11},
        {"eanOneDigit", BarcodeGeometry::Ean13, QStringLiteral("7"), 0.33, 11},
        {"eanElevenDigits", BarcodeGeometry::Ean13, QStringLiteral("40063813339"), 0.33, 11},
        {"eanWithAddOn", BarcodeGeometry::Ean13, QStringLiteral("400638133393+12"), 0.33, 11},
        {"eanWithSpace", BarcodeGeometry::Ean13, QStringLiteral("400638 133393"), 0.33, 11},
        {"code128BeyondLatin1", BarcodeGeometry::Code128, QStringLiteral("LOT \u20AC5"), 0.2, 10},
        {"qrTooLong", BarcodeGeometry::QrCode, QString(8000, QLatin1Char('x')), 0.25, 4},
        {"dataMatrixTooLong", BarcodeGeometry::DataMatrix, QString(4000, QLatin1Char('x')), 0.25, 2},
        {"empty", BarcodeGeometry::Code128, QString(), 0.2, 10},
        {"zeroModule", BarcodeGeometry::QrCode, QStringLiteral("A"), 0.0, 4},
        {"nanModule", BarcodeGeometry::QrCode, QStringLiteral("A"), std::nan(""), 4},
        {"negativeQuietZone", BarcodeGeometry::QrCode, QStringLiteral("A"), 0.3, -1},
        {"hugeModule", BarcodeGeometry::QrCode, QStringLiteral("A"), 1e300, 4},
        {"infiniteModule", BarcodeGeometry::QrCode, QStringLiteral("A"), HUGE_VAL, 4},
        {"hugeQuietZone", BarcodeGeometry::QrCode, QStringLiteral("A"), 0.3, 1 << 30},
    };
    for (const Case& c : cases) {
        BarcodeGeometry g;
        // A previous good symbol must not survive a failed encode.
        ASSERT_TRUE(g.encode(BarcodeGeometry::QrCode, QStringLiteral("ok"), 0.3, 4, 0.0, nullptr));
        QString error;
        EXPECT_FALSE(g.encode(c.type, c.text, c.moduleMm, c.quietModules, c.barHeightMm, &error)) << c.name;
        EXPECT_TRUE(error.startsWith(QLatin1String("Barcode: "))) << c.name << ": " << error.toStdString();
        // "Barcode: " alone has 9 characters, so a longer message must carry a reason.
        EXPECT_GT(error.size(), 12) << c.name;
        EXPECT_FALSE(g.isValid()) << c.name;
        EXPECT_TRUE(g.polygons().isEmpty()) << c.name;
    }
}

TEST(BarcodeGeometry, EanCheckDigitIsAddedOrAccepted)
{
    BarcodeGeometry withoutCheck, withCheck;
    // Weights 1 and 3 alternate over the 12 digits and sum to 89; 1 more reaches the next multiple
    // of 10. The check digit is therefore 1, the last digit of the other text.
    ASSERT_TRUE(withoutCheck.encode(BarcodeGeometry::Ean13, QStringLiteral("400638133393"), 0.33, 11));
    QString error;
    ASSERT_TRUE(withCheck.encode(BarcodeGeometry::Ean13, QStringLiteral("4006381333931"), 0.33, 11, 0.0, &error))
        << error.toStdString();
    EXPECT_EQ(withoutCheck.modules(), withCheck.modules());
    EXPECT_EQ(withCheck.columnCount(), 95); // 3 + 42 + 5 + 42 + 3 modules
}

// Each symbology's own alphabet is accepted in full, not only plain text.
TEST(BarcodeGeometry, EverythingTheSymbologyAllowsIsEncoded)
{
    struct Case
    {
        const char* name;
        BarcodeGeometry::Type type;
        QString text;
    };
    // "eanCheckZero" covers a weighted sum that is already a multiple of 10: it is 80, so the
    // check digit is 0, not 10. The euro sign, refused for Code 128 above, has to work in the two
    // matrix codes.
    const Case cases[] = {
        {"eanZeros", BarcodeGeometry::Ean13, QStringLiteral("000000000000")},
        {"eanCheckZero", BarcodeGeometry::Ean13, QStringLiteral("4006381333900")},
        {"code128Latin1", BarcodeGeometry::Code128, QStringLiteral("Gr\u00F6\u00DFe 5\u00B0")},
        {"code128Control", BarcodeGeometry::Code128, QStringLiteral("A\tB")},
        {"dataMatrixBeyondLatin1", BarcodeGeometry::DataMatrix, QStringLiteral("\u20AC 12 \u4E2D")},
        {"qrBeyondLatin1", BarcodeGeometry::QrCode, QStringLiteral("\u20AC 12 \u4E2D")},
    };
    for (const Case& c : cases) {
        BarcodeGeometry g;
        QString error;
        EXPECT_TRUE(g.encode(c.type, c.text, 0.3, 4, 0.0, &error)) << c.name << ": " << error.toStdString();
    }
}

TEST(BarcodeGeometry, EanRefusalSaysWhatItTakes)
{
    BarcodeGeometry g;
    QString error;
    ASSERT_FALSE(g.encode(BarcodeGeometry::Ean13, QStringLiteral("9638507"), 0.33, 11, 0.0, &error));
    EXPECT_EQ(error, QStringLiteral("Barcode: cannot encode \"9638507\" as EAN13: EAN-13 takes 12 digits, or 13 "
                                    "with their check digit (7 given)"));
    // Geometry and error string are reused on purpose: the second refusal must replace the first
    // message, not add to it.
    ASSERT_FALSE(g.encode(BarcodeGeometry::Ean13, QStringLiteral("4006381333932"), 0.33, 11, 0.0, &error));
    EXPECT_EQ(error, QStringLiteral("Barcode: cannot encode \"4006381333932\" as EAN13: EAN-13 check digit 2 is "
                                    "wrong, 1 expected"));
}

TEST(BarcodeGeometry, TypeNamesRoundTrip)
{
    for (const BarcodeGeometry::Type t : {BarcodeGeometry::DataMatrix, BarcodeGeometry::QrCode,
                                          BarcodeGeometry::Code128, BarcodeGeometry::Ean13}) {
        BarcodeGeometry::Type back = BarcodeGeometry::Code128;
        ASSERT_TRUE(BarcodeGeometry::typeFromName(BarcodeGeometry::typeName(t), &back));
        EXPECT_EQ(back, t);
    }
    BarcodeGeometry::Type unused;
    // Names are also accepted in this short lower-case form.
    EXPECT_TRUE(BarcodeGeometry::typeFromName(QStringLiteral("qr"), &unused));
    // PDF417 is a real symbology but not one of this class's types, so it must be refused, not
    // mapped to a default.
    EXPECT_FALSE(BarcodeGeometry::typeFromName(QStringLiteral("PDF417"), &unused));
}

// Symbols encoded again (the same content is encoded several times per
// mark, also on other threads) are the same as the first time; a module size
// one bit off is other input and gets its own geometry.
TEST(BarcodeGeometry, EncodingAgainGivesTheSameSymbol)
{
    const QStringList texts = {QStringLiteral("SN 0001"), QStringLiteral("SN 0002"), QStringLiteral("LOT-7")};
    // Filled completely before the threads start; they only compare against it.
    QVector<BarcodeGeometry> first(texts.size());
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(first[i].encode(BarcodeGeometry::DataMatrix, texts.at(i), 0.5, 1));

    std::vector<std::thread> threads;
    // The threads count their mismatches, and the one expectation is evaluated on the main thread
    // after all have been joined.
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        // The lambda refers to the locals of this test, so the joins below must finish before any
        // of them goes out of scope.
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                // All threads walk through the texts in the same order, so they tend to encode the
                // same content at the same time, and each text comes up at least 16 times per
                // thread.
                const int i = round % texts.size();
                BarcodeGeometry again;
                if (!again.encode(BarcodeGeometry::DataMatrix, texts.at(i), 0.5, 1)
                    || again.modules() != first[i].modules() || again.polygons() != first[i].polygons())
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);

    BarcodeGeometry wider;
    // The next double above 0.5 differs by about 1.1e-16. Looking up an earlier result with a
    // tolerance would return the 0.5 mm geometry here.
    ASSERT_TRUE(wider.encode(BarcodeGeometry::DataMatrix, texts.at(0), std::nextafter(0.5, 1.0), 1));
    EXPECT_EQ(wider.modules(), first[0].modules());
    // Compared exactly, since any usual tolerance would hide the difference. The modules above
    // depend on the text alone and stay equal.
    EXPECT_NE(wider.moduleSizeMm(), first[0].moduleSizeMm());
}
