/*
 * Checks how image pixels become laser power and how an image keeps its placement and scan
 * options. The handler functions work on raw pixel values and bits without any state, while the
 * path object holds a source image, a derived one that may be inverted, and a transform from
 * pixels to the plane. The tests look at rounding, bounds, clamping, inversion and the order in
 * which transforms are combined.
 */
#include "core/ImageHandler.h"
#include "core/ImagePath.h"

#include <QImage>

#include <gtest/gtest.h>

using Core::ImageHandler;
using Core::ImagePath;

namespace {

struct PowerCase {
    const char* name;
    int pixel;
    int maxPower;
    int power;
};

// Power is the darkness, 255 minus the pixel, times the maximum over 255, rounded to the nearest
// whole number. A maximum of zero or below gives 0 even for black.
const PowerCase kPowerCases[] = {
    {"whiteIsOff", 255, 100, 0},
    {"blackIsFull", 0, 100, 100},
    {"midGreyRoundsToNearest", 128, 100, 50},   // 127 * 100 / 255 = 49.8
    {"nearlyWhite", 254, 100, 0},               // 0.39 rounds down
    {"nearlyBlack", 1, 100, 100},               // 99.6 rounds up
    {"zeroPower", 0, 0, 0},
    {"negativePower", 0, -20, 0},
    {"largePower", 0, 1000000, 1000000},
};

class ImagePixelPowerTest : public ::testing::TestWithParam<PowerCase>
{
};

TEST_P(ImagePixelPowerTest, LinearInDarkness)
{
    const PowerCase& c = GetParam();
    // The cast matters for the values above 127, which a signed char could not hold.
    EXPECT_EQ(ImageHandler::imagePixelPower(static_cast<unsigned char>(c.pixel), c.maxPower), c.power);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImagePixelPowerTest, ::testing::ValuesIn(kPowerCases),
                         [](const ::testing::TestParamInfo<PowerCase>& row) { return std::string(row.param.name); });

TEST(ImageHandlerTest, PowerFallsAsPixelsGetLighter)
{
    int previous = ImageHandler::imagePixelPower(0, 100);
    for (int pixel = 1; pixel < 256; ++pixel) {
        const int power = ImageHandler::imagePixelPower(static_cast<unsigned char>(pixel), 100);
        // Equal neighbours are allowed, because 256 grey values share only 101 power steps.
        EXPECT_LE(power, previous) << pixel;
        previous = power;
    }
}

TEST(ImageHandlerTest, MonoBitsMatchTheImagesPixelIndices)
{
    // 11 columns: the second byte of each row is only partly used.
    QImage img(11, 3, QImage::Format_Mono);
    img.setColor(0, qRgb(0, 0, 0));
    img.setColor(1, qRgb(255, 255, 255));
    img.fill(0);
    // The points sit at the byte borders: column 7 is the last bit of the first byte, 8 the first
    // bit of the second, and 10 the last column in use.
    const QList<QPoint> set {{0, 0}, {7, 0}, {8, 1}, {10, 2}, {3, 2}};
    for (const QPoint& p : set)
        img.setPixel(p, 1);

    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Qt's own pixelIndex is the reference, and all pixels are compared, so a swapped bit
            // order would be noticed at the unset neighbours as well.
            EXPECT_EQ(ImageHandler::monoImagePixelValue(img.constBits(), img.bytesPerLine(), x, y), img.pixelIndex(x, y))
                << x << "," << y;
        }
    }
}

TEST(ImageHandlerTest, MonoOutsideTheDataIsZero)
{
    // Two lines of one byte each, with all bits set, so a 0 can only come from a bounds check.
    const unsigned char bits[2] = {0xff, 0xff};
    // The last valid position: the lowest bit of the second byte.
    EXPECT_EQ(ImageHandler::monoImagePixelValue(bits, 1, 7, 1), 1);
    EXPECT_EQ(ImageHandler::monoImagePixelValue(bits, 1, 8, 0), 0); // beyond the line
    EXPECT_EQ(ImageHandler::monoImagePixelValue(bits, 1, -1, 0), 0);
    EXPECT_EQ(ImageHandler::monoImagePixelValue(nullptr, 1, 0, 0), 0);
}

// Builds an image of one line whose colour table maps index i to grey i, so a stored byte is at
// once index and grey value.
QImage greyRow(std::initializer_list<uchar> values)
{
    QImage img(int(values.size()), 1, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, i, i);
    img.setColorTable(table);
    int x = 0;
    for (uchar v : values)
        img.scanLine(0)[x++] = v;
    return img;
}

TEST(ImagePathTest, DefaultsAndEmptiness)
{
    ImagePath none;
    EXPECT_TRUE(none.isEmpty());
    // Without an image there is no area, so the outline is null rather than a rectangle of some
    // default size.
    EXPECT_TRUE(none.outlineRect().isNull());
    EXPECT_FALSE(none.isDotMode());
    EXPECT_FALSE(none.isBidirection());
    EXPECT_EQ(none.ignoreLowerGrayscaleValue(), 0);
    EXPECT_TRUE(none.coordinate().isIdentity());

    ImagePath image(greyRow({0, 255}));
    EXPECT_FALSE(image.isEmpty());
    EXPECT_EQ(image.image().format(), QImage::Format_Indexed8);
}

TEST(ImagePathTest, ScanOptionsUnderBothNames)
{
    ImagePath p(greyRow({0}));
    p.setDotMode(true);
    p.setDotTime(0.05);
    p.setBidirection(true);
    p.setBidirectionOffset(2.5);
    p.setGreyThreshold(10);
    // Both getter names must read the same option, as the two setter names for the grey threshold
    // below must write the same one.
    EXPECT_TRUE(p.dotMode() && p.isDotMode());
    EXPECT_DOUBLE_EQ(p.dotTime(), 0.05);
    EXPECT_TRUE(p.bidirection() && p.isBidirection());
    EXPECT_DOUBLE_EQ(p.bidirectionOffset(), 2.5);
    EXPECT_EQ(p.ignoreLowerGrayscaleValue(), 10);
    // Values outside 0 to 255 are clamped, not wrapped: 300 gives 255, and -4 gives 0.
    p.setIgnoreLowerGrayscaleValue(300);
    EXPECT_EQ(p.greyThreshold(), 255);
    p.setGreyThreshold(-4);
    EXPECT_EQ(p.greyThreshold(), 0);
}

TEST(ImagePathTest, InvertSwapsDarkAndLightKeepingTheSource)
{
    ImagePath p(greyRow({0, 10, 255}));
    p.setInvert(true);
    const QImage inv = p.image();
    ASSERT_EQ(inv.format(), QImage::Format_Indexed8);
    EXPECT_EQ(inv.constScanLine(0)[0], 255);
    // Inverting replaces a value v by 255 - v, so 10 becomes 245, while the source image below
    // still holds 10.
    EXPECT_EQ(inv.constScanLine(0)[1], 245);
    EXPECT_EQ(inv.constScanLine(0)[2], 0);
    EXPECT_EQ(p.sourceImage().constScanLine(0)[1], 10);

    // A new image while inverted is inverted too.
    p.setImage(greyRow({200}));
    EXPECT_EQ(p.image().constScanLine(0)[0], 55);
    // Switching inversion off brings back the value that was set, since the source was kept.
    p.setInvert(false);
    EXPECT_EQ(p.image().constScanLine(0)[0], 200);

    QImage mono(3, 1, QImage::Format_Mono);
    mono.fill(0);
    mono.setPixel(1, 0, 1);
    ImagePath m(mono);
    m.setInvert(true);
    // With one bit per pixel, inversion swaps the indices 0 and 1.
    EXPECT_EQ(m.image().pixelIndex(0, 0), 1);
    EXPECT_EQ(m.image().pixelIndex(1, 0), 0);
}

TEST(ImagePathTest, TransformComposesPlacementAndOutline)
{
    QImage img(4, 2, QImage::Format_Mono);
    img.fill(0);
    ImagePath p(img, QTransform::fromScale(0.1, 0.1)); // 0.1 mm per pixel
    EXPECT_EQ(p.outlineRect(), QRectF(0, 0, 0.4, 0.2));
    // Each new transform is applied after the placement so far. Pixel (4, 2) goes to (0.4, 0.2),
    // then to (1.4, 2.2), then to (14, 22); in the reverse order the scaling would not enlarge the
    // shift.
    p.transform(QTransform::fromTranslate(1, 2));
    p.transform(QTransform::fromScale(10, 10));
    EXPECT_EQ(p.coordinate().map(QPointF(4, 2)), QPointF(14, 22));
    EXPECT_EQ(p.outlineRect(), QRectF(10, 20, 4, 2));

    ImagePath copy = p;
    EXPECT_EQ(copy, p);
    // The scan options take part in the comparison, so images with equal pixels and placement can
    // still differ.
    copy.setDotMode(true);
    EXPECT_NE(copy, p);
}

} // namespace
