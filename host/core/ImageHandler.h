#pragma once
#include "core/CoreExport.h"

namespace Core {

// Pixel helpers of the raster output.
class VXCORE_EXPORT ImageHandler
{
public:
    // Power for an 8-bit grey pixel: 0 for white (255), maxPower for black
    // (0), linear between and rounded; 0 when maxPower is 0 or less.
    static int imagePixelPower(unsigned char pixel, int maxPower);
    // The bit (0 or 1) of pixel (x, y) of one-bit data, most significant bit
    // first in each byte (QImage::Format_Mono); 0 outside the data.
    static int monoImagePixelValue(const unsigned char* bits, int bytesPerLine, int x, int y);
};

} // namespace Core
