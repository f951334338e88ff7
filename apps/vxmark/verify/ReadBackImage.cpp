/*
 * Turns a symbology name into the decoder formats to look for, and a render into the grey rows
 * that CodeVerifier::check hands to zxing.
 */
#include "ReadBackImage.h"

#include <QRgb>

namespace VxMark {
namespace ReadBackImage {

namespace {

// formatOf knows no name for EAN8, so it is read only through this full set, and check then
// reports a symbology mismatch.
const ZXing::BarcodeFormats kAll = ZXing::BarcodeFormat::DataMatrix | ZXing::BarcodeFormat::QRCode
    | ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::EAN8;

} // namespace

ZXing::BarcodeFormats allFormats()
{
    return kAll;
}

ZXing::BarcodeFormats formatOf(const QString& symbology)
{
    if (symbology == QLatin1String("DataMatrix"))
        return ZXing::BarcodeFormat::DataMatrix;
    if (symbology == QLatin1String("QR"))
        return ZXing::BarcodeFormat::QRCode;
    if (symbology == QLatin1String("Code128"))
        return ZXing::BarcodeFormat::Code128;
    if (symbology == QLatin1String("EAN13"))
        return ZXing::BarcodeFormat::EAN13;
    return kAll;
}

QImage grayOf(const QImage& image)
{
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage gray(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Qt pads rows to four bytes, so a 5-pixel row takes 8; going through scanLine keeps the
        // padding out of the pixels.
        uchar* out = gray.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = uchar(qGray(in[x]));
    }
    return gray;
}

} // namespace ReadBackImage
} // namespace VxMark
