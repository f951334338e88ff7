/*
 * Converts single raster pixels to output values: a grey level to a laser power, a packed bit to 0
 * or 1.
 */
#include "core/ImageHandler.h"

namespace Core {

int ImageHandler::imagePixelPower(unsigned char pixel, int maxPower)
{
    if (maxPower <= 0)
        return 0;
    const long long darkness = 255 - int(pixel);
    // Adding 127 rounds to nearest: pixel 128 with maxPower 100 gives (12700 + 127) / 255 = 50.
    return int((darkness * maxPower + 127) / 255);
}

int ImageHandler::monoImagePixelValue(const unsigned char* bits, int bytesPerLine, int x, int y)
{
    if (!bits || x < 0 || y < 0 || bytesPerLine <= 0 || x / 8 >= bytesPerLine)
        return 0;
    const unsigned char byte = bits[static_cast<long long>(y) * bytesPerLine + x / 8];
    return (byte >> (7 - (x & 7))) & 1;
}

} // namespace Core
