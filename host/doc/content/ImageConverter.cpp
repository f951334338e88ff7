/*
 * Brings pictures to one 8-bit grey working form and derives the scaled, inverted and dithered
 * bitmaps from it. loadAndConvert() reads the file and hands it to convert(), which runs
 * toGrayscale(), resample(), inverted() and toMono() in that order, skipping what the options
 * leave out. Each step accepts a plain QImage and can be called on its own, since grey8()
 * normalises the input first unless it already has the grey palette or is being inverted as
 * one-bit data. Failure travels as a null image, which the callers turn into false and an error
 * text.
 */
#include "doc/content/ImageConverter.h"

#include <QFileInfo>
#include <QImageReader>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Doc {

namespace {

QVector<QRgb> greyPalette()
{
    QVector<QRgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = qRgb(i, i, i);
    return palette;
}

// Grey levels, 8 bits per dot, transparency composed over white.
QImage grey8(const QImage& image)
{
    if (image.isNull())
        return QImage();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage grey(argb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            // Blends the grey with white by alpha; the 127 makes the integer division round to
            // nearest. Black at alpha 128 gives (0 + 32385 + 127) / 255 = 127.
            out[x] = uchar((qGray(in[x]) * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return grey;
}

// Expects Format_Grayscale8 input. Rows are copied one by one and only width() bytes each, because
// scan lines may carry padding.
QImage indexedFromGrey8(const QImage& grey)
{
    QImage out(grey.size(), QImage::Format_Indexed8);
    out.setColorTable(greyPalette());
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(out.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
    return out;
}

// The whole table must match, so the pixel values can be read directly as grey levels.
bool hasGreyPalette(const QImage& image)
{
    return image.format() == QImage::Format_Indexed8 && image.colorTable() == greyPalette();
}

} // namespace

QSize ImageConverter::dotSize(const QSizeF& sizeMm, double dotsPerMm)
{
    // The negated comparisons also reject NaN, which a plain "<= 0" test would let through.
    if (!(sizeMm.width() > 0.0) || !(sizeMm.height() > 0.0) || !(dotsPerMm > 0.0))
        return QSize();
    const double w = std::round(sizeMm.width() * dotsPerMm);
    const double h = std::round(sizeMm.height() * dotsPerMm);
    // Keep far below QImage's limits: a marking bitmap is never this large.
    constexpr double kMaxDots = 32768.0;
    // Tested while still double, so the casts to int below cannot overflow.
    if (w > kMaxDots || h > kMaxDots)
        return QSize();
    // A thin but positive side survives: 0.02 mm at 10 dots/mm rounds to 0 dots and becomes 1.
    return QSize(std::max(1, int(w)), std::max(1, int(h)));
}

bool ImageConverter::load(const QString& path, QImage* image, QString* error)
{
    *image = QImage();
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("ImageConverter: image file %1 not found").arg(path);
        return false;
    }
    QImageReader reader(path);
    QImage loaded = reader.read();
    if (loaded.isNull()) {
        if (error)
            *error = QStringLiteral("ImageConverter: cannot read image %1: %2").arg(path, reader.errorString());
        return false;
    }
    *image = loaded;
    return true;
}

bool ImageConverter::loadAndConvert(const QString& path, const Options& options, QImage* image,
                                    QString* error)
{
    QImage loaded;
    if (!load(path, &loaded, error)) {
        *image = QImage();
        return false;
    }
    *image = convert(loaded, options);
    if (image->isNull()) {
        if (error)
            *error = QStringLiteral("ImageConverter: %1: size %2 x %3 mm at %4 dots/mm gives no bitmap")
                         .arg(path).arg(options.sizeMm.width()).arg(options.sizeMm.height())
                         .arg(options.dotsPerMm);
        return false;
    }
    return true;
}

QImage ImageConverter::convert(const QImage& image, const Options& options)
{
    QImage grey = toGrayscale(image);
    if (grey.isNull())
        return QImage();
    // A size of 0 mm still counts as valid here and ends as a null image in resample(); a negative
    // side is invalid and keeps the pixel size.
    if (options.sizeMm.isValid()) {
        grey = resample(grey, options.sizeMm, options.dotsPerMm);
        if (grey.isNull())
            return QImage();
    }
    // Inverting before toMono() lets the dither work on the final grey levels. Transparent areas
    // are already white by now, so they turn black.
    if (options.invert)
        grey = inverted(grey);
    return options.mode == Mono ? toMono(grey) : grey;
}

QImage ImageConverter::toGrayscale(const QImage& image)
{
    if (hasGreyPalette(image))
        return image;
    const QImage grey = grey8(image);
    return grey.isNull() ? QImage() : indexedFromGrey8(grey);
}

QImage ImageConverter::toMono(const QImage& image)
{
    const QImage grey = grey8(image);
    if (grey.isNull())
        return QImage();
    const int w = grey.width(), h = grey.height();
    QImage mono(w, h, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Index 0 is white, so the loop below only has to set the bits of dark dots.
    mono.fill(0);

    // Error of the current and the next row, in grey levels; one guard
    // cell on each side saves the edge tests.
    QVector<int> current(w + 2, 0), next(w + 2, 0);
    for (int y = 0; y < h; ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = mono.scanLine(y);
        // After the swap this buffer still holds the errors of a finished row.
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < w; ++x) {
            // Errors are kept in sixteenths of a grey level.
            const int value = in[x] * 16 + current[x + 1];
            // Grey 100 without carried error is 1600, below 2048, so the dot is dark and the error
            // is 1600: 700 goes right, 300 below left, 500 below and 100 below right.
            const bool dark = value < 128 * 16;
            const int error = value - (dark ? 0 : 255 * 16);
            // Format_Mono stores the leftmost dot in the highest bit: x = 10 sets 0x20 in byte 1.
            if (dark)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
            // Cell x + 1 belongs to dot x, so x + 2 is its right neighbour and next[x] the dot
            // below left.
            current[x + 2] += error * 7 / 16;
            next[x] += error * 3 / 16;
            next[x + 1] += error * 5 / 16;
            next[x + 2] += error / 16;
        }
        std::swap(current, next);
    }
    return mono;
}

QImage ImageConverter::resample(const QImage& image, const QSizeF& sizeMm, double dotsPerMm)
{
    const QSize dots = dotSize(sizeMm, dotsPerMm);
    const QImage grey = grey8(image);
    if (dots.isEmpty() || grey.isNull())
        return QImage();
    // Scaling may change the pixel format; toGrayscale() restores the indexed grey form.
    return toGrayscale(grey.scaled(dots, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage ImageConverter::inverted(const QImage& image)
{
    if (image.isNull())
        return QImage();
    // Flipping the bits and keeping the palette swaps dark and light; padding bits flip too, which
    // does not affect the picture.
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        QImage out = image.copy();
        for (int y = 0; y < out.height(); ++y) {
            uchar* line = out.scanLine(y);
            for (int i = 0; i < out.bytesPerLine(); ++i)
                line[i] = uchar(~line[i]);
        }
        return out;
    }
    QImage out = toGrayscale(image).copy();
    for (int y = 0; y < out.height(); ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x)
            line[x] = uchar(255 - line[x]);
    }
    return out;
}

} // namespace Doc
