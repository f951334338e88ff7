#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

namespace Doc {

// Turns a picture into a bitmap to mark.
//
// Grey images are QImage::Format_Indexed8 whose pixel value is the grey
// level (palette entry i is qRgb(i, i, i): 0 black, 255 white). One-bit
// images are QImage::Format_Mono, Floyd-Steinberg dithered, whose bit 1 is a
// dark dot to mark (palette: 0 white, 1 black). Transparent pixels count as
// white (nothing to mark).
//
// Stateless; every function may be called from any thread.
class ImageConverter
{
public:
    enum Mode { Grayscale, Mono };

    struct Options
    {
        Mode mode = Grayscale;
        QSizeF sizeMm;           // size on the work piece, mm; invalid (default): keep the pixel size
        double dotsPerMm = 10.0; // marking resolution, dots per mm (with sizeMm)
        bool invert = false;     // dark becomes light and the other way round
    };

    // Loads PNG, JPEG or BMP (anything QImage reads); false with *error
    // naming the file and the reason.
    static bool load(const QString& path, QImage* image, QString* error = nullptr);
    // load + convert.
    static bool loadAndConvert(const QString& path, const Options& options, QImage* image,
                               QString* error = nullptr);

    // The whole pipeline: grey, resample, invert, then grey or mono output.
    // Returns a null image for a null input or a size of no dots (0 mm).
    static QImage convert(const QImage& image, const Options& options);

    // Grey levels as Format_Indexed8 with the 256-grey palette.
    static QImage toGrayscale(const QImage& image);
    // One bit per dot, Floyd-Steinberg dithered at the middle grey.
    static QImage toMono(const QImage& image);
    // Resampled (smoothly) to sizeMm x dotsPerMm dots, at least one dot per
    // side; a grey Indexed8 result.
    static QImage resample(const QImage& image, const QSizeF& sizeMm, double dotsPerMm);
    // Dark and light swapped; keeps the format of a grey or mono image.
    static QImage inverted(const QImage& image);

    // The dot count of sizeMm at dotsPerMm (rounded, at least 1 where positive).
    static QSize dotSize(const QSizeF& sizeMm, double dotsPerMm);
};

} // namespace Doc
