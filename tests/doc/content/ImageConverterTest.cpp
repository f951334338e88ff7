/*
 * These tests feed small synthetic images to the static functions of ImageConverter and check the
 * result dot by dot, from single steps (greyscale, dithering, inversion, resampling) up to the
 * full conversion and loading from disk. Greyscale results are Indexed8, where the pixel index is
 * the grey value, and one-bit results are Mono, where index 1 is a dark dot, so the checks read
 * pixelIndex() instead of colours. Sizes are given in millimetres and turned into dots by a
 * dots-per-mm factor. The last test is order dependent, because its final part loads the PNG that
 * its first loop saved.
 */
#include "doc/content/ImageConverter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

using Doc::ImageConverter;

namespace {

// Adds up the pixel indices, which counts dark dots only because a Mono image has the indices 0
// and 1 and index 1 is black. On an Indexed8 image the same sum would be a total of grey values.
int darkDots(const QImage& mono)
{
    int n = 0;
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            n += mono.pixelIndex(x, y);
    return n;
}

QImage filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// Red rises with x, green falls, and blue wraps round every 36 or 37 columns (x = 37 gives 259 &
// 255 = 3), so the three channels differ and a conversion that reads just one of them is caught.
// All four rows are equal, so a test may sample whichever row it likes.
QImage gradient()
{
    QImage image(256, 4, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, 255 - x, (x * 7) & 255));
    return image;
}

} // namespace

TEST(ImageConverter, GrayscaleIsIndexed8WithGreyPalette)
{
    const QImage source = gradient();
    const QImage grey = ImageConverter::toGrayscale(source);
    ASSERT_EQ(grey.format(), QImage::Format_Indexed8);
    ASSERT_EQ(grey.colorCount(), 256);
    // The identity palette is what lets the other tests treat an index as a grey value. ASSERT
    // stops at the first wrong entry instead of printing up to 256 failures.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(grey.color(i), qRgb(i, i, i)) << "palette entry " << i;
    EXPECT_EQ(grey.size(), source.size());
    // The expected value is Qt's own weighted grey, so the converter has to match qGray() exactly,
    // without a rounding margin.
    for (int x = 0; x < source.width(); ++x)
        EXPECT_EQ(grey.pixelIndex(x, 2), qGray(source.pixel(x, 2))) << "x " << x;
}

TEST(ImageConverter, TransparencyCountsAsWhite)
{
    struct Case
    {
        const char* name;
        QRgb argb;
        int grey;
    };
    // The expected greys come from blending over white: black with alpha 128 leaves 255 - 128 =
    // 127. Fully transparent black must give 255 although its colour channels are all 0, so
    // dropping the alpha channel would turn it black.
    const Case cases[] = {
        {"transparentBlack", qRgba(0, 0, 0, 0), 255},
        {"opaqueBlack", qRgba(0, 0, 0, 255), 0},
        {"halfBlack", qRgba(0, 0, 0, 128), 127},
    };
    for (const Case& c : cases) {
        const QImage grey = ImageConverter::toGrayscale(filled(3, 3, c.argb));
        EXPECT_EQ(grey.pixelIndex(1, 1), c.grey) << c.name;
    }
}

TEST(ImageConverter, MonoDitheringKeepsTheDarkShare)
{
    struct Case
    {
        const char* name;
        int grey;
        double darkShare;
    };
    // The dark share is 1 - grey / 255: 191 gives 0.251 and 64 gives 0.749, which the table rounds
    // to quarters.
    const Case cases[] = {
        {"black", 0, 1.0},
        {"white", 255, 0.0},
        {"halfGrey", 128, 0.5},
        {"quarterDark", 191, 0.25},
        {"threeQuartersDark", 64, 0.75},
    };
    // The image has 9600 dots, so the tolerance of 0.02 used below allows 192 dots of deviation. A
    // much smaller image would make the share too coarse for that limit.
    const int w = 120, h = 80;
    for (const Case& c : cases) {
        const QImage mono = ImageConverter::toMono(filled(w, h, qRgb(c.grey, c.grey, c.grey)));
        ASSERT_EQ(mono.format(), QImage::Format_Mono) << c.name;
        ASSERT_EQ(mono.colorCount(), 2) << c.name;
        // The palette order is part of the contract: darkDots() and the inversion both work on
        // indices, so swapped entries would reverse the meaning of every count while the picture
        // still looked right.
        EXPECT_EQ(mono.color(1), qRgb(0, 0, 0)) << "bit 1 is a dark dot";
        EXPECT_EQ(mono.color(0), qRgb(255, 255, 255));
        EXPECT_NEAR(double(darkDots(mono)) / (w * h), c.darkShare, 0.02) << c.name;
    }
}

TEST(ImageConverter, DitheredHalfGreyIsSpreadNotBanded)
{
    // Each 8 x 8 block of a dithered 50 % grey is itself about half dark.
    const QImage mono = ImageConverter::toMono(filled(64, 64, qRgb(128, 128, 128)));
    for (int by = 0; by < 64; by += 8) {
        for (int bx = 0; bx < 64; bx += 8) {
            int dark = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x)
                    dark += mono.pixelIndex(x, y);
            // A block has 64 dots, so 24 to 40 dark ones pass. Solid bands could still reach the
            // right share over the whole image, but they would leave some blocks near 0 or 64.
            EXPECT_NEAR(dark, 32, 8) << "block " << bx << "," << by;
        }
    }
}

TEST(ImageConverter, InvertSwapsDarkAndLight)
{
    const QImage grey = ImageConverter::toGrayscale(gradient());
    const QImage inv = ImageConverter::inverted(grey);
    ASSERT_EQ(inv.format(), QImage::Format_Indexed8);
    // Inversion has to change the indices and leave the palette alone. Reversing the palette as
    // well would cancel the effect, and an index would no longer equal its grey value.
    EXPECT_EQ(inv.colorTable(), grey.colorTable());
    for (int x = 0; x < grey.width(); ++x)
        EXPECT_EQ(inv.pixelIndex(x, 1), 255 - grey.pixelIndex(x, 1));
    // Since 255 - (255 - i) = i, a second inversion must restore the image exactly.
    EXPECT_EQ(ImageConverter::inverted(inv), grey);

    // Odd width: the padding bits of the scan line must not matter.
    const QImage mono = ImageConverter::toMono(filled(13, 7, qRgb(100, 100, 100)));
    const QImage monoInv = ImageConverter::inverted(mono);
    ASSERT_EQ(monoInv.format(), QImage::Format_Mono);
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            EXPECT_NE(monoInv.pixelIndex(x, y), mono.pixelIndex(x, y));
}

TEST(ImageConverter, ResampleToSizeAndResolution)
{
    struct Case
    {
        const char* name;
        QSizeF sizeMm;
        double dotsPerMm;
        QSize dots; // empty: no image
    };
    // Dots are millimetres times dots per mm, rounded to the nearest whole: 10.04 * 10 = 100.4
    // gives 100 and 3.06 * 10 = 30.6 gives 31. A positive size that would round to 0 (0.01 * 10 =
    // 0.1) is raised to one dot. A zero side or resolution gives no image, and neither does the
    // last row, which would need 100,000,000 by 1000 dots.
    const Case cases[] = {
        {"exact", QSizeF(20, 10), 5.0, QSize(100, 50)},
        {"rounded", QSizeF(10.04, 3.06), 10.0, QSize(100, 31)},
        {"tinyStillOneDot", QSizeF(0.01, 0.01), 10.0, QSize(1, 1)},
        {"zeroWidth", QSizeF(0, 10), 10.0, QSize()},
        {"zeroResolution", QSizeF(10, 10), 0.0, QSize()},
        {"absurdlyLarge", QSizeF(1e6, 10), 100.0, QSize()},
    };
    const QImage source = gradient();
    for (const Case& c : cases) {
        const QImage out = ImageConverter::resample(source, c.sizeMm, c.dotsPerMm);
        // A default QSize is -1 by -1 and counts as empty, which marks the rows where a null image
        // is expected. The size and format checks make no sense for those, so the loop moves on.
        if (c.dots.isEmpty()) {
            EXPECT_TRUE(out.isNull()) << c.name;
            continue;
        }
        EXPECT_EQ(out.size(), c.dots) << c.name;
        EXPECT_EQ(out.format(), QImage::Format_Indexed8) << c.name;
    }
    // Left half black, right half white: the halves survive the resample.
    QImage halves = filled(40, 10, qRgb(255, 255, 255), QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 0));
    // At 4 x 1 dots each result dot stands for 10 x 10 source pixels. The edge at x = 20 falls
    // between dots 1 and 2, so just the outer dots 0 and 3 are checked, and the limits 64 and 192
    // leave room for a smoothing filter.
    const QImage small = ImageConverter::resample(halves, QSizeF(4, 1), 1.0);
    ASSERT_EQ(small.size(), QSize(4, 1));
    EXPECT_LT(small.pixelIndex(0, 0), 64);
    EXPECT_GT(small.pixelIndex(3, 0), 192);
}

TEST(ImageConverter, ConvertRunsTheWholePipeline)
{
    ImageConverter::Options options;
    options.mode = ImageConverter::Mono;
    options.sizeMm = QSizeF(4, 2);
    options.dotsPerMm = 8.0;
    // White alone would dither to no dark dots, so the full count of 512 expected below proves
    // that the inversion took part.
    options.invert = true;
    // White turned dark by the inversion, at 32 x 16 dots.
    const QImage out = ImageConverter::convert(filled(300, 200, qRgb(255, 255, 255)), options);
    ASSERT_EQ(out.format(), QImage::Format_Mono);
    EXPECT_EQ(out.size(), QSize(32, 16));
    EXPECT_EQ(darkDots(out), 32 * 16);

    options.mode = ImageConverter::Grayscale;
    // A default QSizeF is invalid, which means "keep the pixels", so the 8 dots per mm still set
    // from above have no effect. This differs from a size with a zero side, which is an error.
    options.sizeMm = QSizeF();
    options.invert = false;
    const QImage grey = ImageConverter::convert(filled(30, 20, qRgb(10, 10, 10)), options);
    EXPECT_EQ(grey.size(), QSize(30, 20)) << "no size keeps the pixels";
    EXPECT_EQ(grey.pixelIndex(0, 0), 10);
    EXPECT_TRUE(ImageConverter::convert(QImage(), options).isNull());
}

TEST(ImageConverter, LoadsCommonFormatsAndReportsFailures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage source = gradient();
    const QList<QByteArray> written = QImageWriter::supportedImageFormats();
    for (const char* format : {"png", "bmp", "jpg"}) {
        if (!written.contains(format))
            continue; // JPEG needs Qt's image format plug-in
        const QString path = dir.filePath(QStringLiteral("image.") + QLatin1String(format));
        ASSERT_TRUE(source.save(path, format)) << format;
        QImage loaded;
        QString error;
        ASSERT_TRUE(ImageConverter::load(path, &loaded, &error)) << format << ": " << error.toStdString();
        // Only the size is compared, because JPEG is lossy and its pixels would not match the
        // source.
        EXPECT_EQ(loaded.size(), source.size()) << format;
    }

    const QString garbage = dir.filePath(QStringLiteral("broken.png"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content begins like a PNG signature and then breaks off, so both the file name and the
    // first bytes suggest PNG while decoding has to fail.
    file.write("\x89PNG but not really");
    // The file has to be closed before it is loaded, otherwise the bytes could still sit in the
    // write buffer.
    file.close();
    for (const QString& path : {garbage, dir.filePath(QStringLiteral("missing.png"))}) {
        // Starting with a valid 2 x 2 image makes the isNull() check meaningful: a failed load
        // must clear the output and not leave the old picture in place.
        QImage image(2, 2, QImage::Format_RGB32);
        QString error;
        EXPECT_FALSE(ImageConverter::load(path, &image, &error)) << path.toStdString();
        EXPECT_TRUE(image.isNull());
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }

    QImage out;
    QString error;
    ImageConverter::Options options;
    // One zero side is enough for a refusal, even though the file itself loads. The error text
    // must then come from the conversion step.
    options.sizeMm = QSizeF(0.0, 5.0);
    const QString png = dir.filePath(QStringLiteral("image.png"));
    EXPECT_FALSE(ImageConverter::loadAndConvert(png, options, &out, &error));
    EXPECT_FALSE(error.isEmpty());
    options.sizeMm = QSizeF(5.0, 5.0);
    ASSERT_TRUE(ImageConverter::loadAndConvert(png, options, &out, &error)) << error.toStdString();
    // The resolution was not set here, so 5 mm giving 50 dots also pins the default of 10 dots per
    // mm.
    EXPECT_EQ(out.size(), QSize(50, 50));
}
