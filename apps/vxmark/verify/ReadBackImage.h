#pragma once
// What the read-back check and the grader share (internal to the verifier):
// the decoder formats of a symbology name, the render as luminance.
#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>

#include <QImage>
#include <QString>

namespace VxMark {
namespace ReadBackImage {

//! Every format the marker makes.
ZXing::BarcodeFormats allFormats();

//! The decoder's format of "DataMatrix", "QR", "Code128" or "EAN13"; every
//! of them for any other name.
ZXing::BarcodeFormats formatOf(const QString& symbology);

//! Luminance, one byte a pixel, converted in the calling thread: Qt converts
//! large images on its thread pool, which ThreadSanitizer cannot follow.
QImage grayOf(const QImage& image);

} // namespace ReadBackImage
} // namespace VxMark
