/*
 * Computes, checks and writes the closing check byte of a frame, with sum() doing the arithmetic
 * for the other two methods.
 */
#include "laser/LaserFrameVerify.h"

namespace Laser {

unsigned char LaserFrameVerify::sum(const char* data, int length)
{
    unsigned int s = 0;
    for (int i = 0; i < length; ++i)
        s += static_cast<unsigned char>(data[i]);
    // Bytes 0xFF and 0x02 add up to 257, which leaves 1.
    return static_cast<unsigned char>(s & 0xffu);
}

bool LaserFrameVerify::verifySum(const char* frame, int length)
{
    if (!frame || length < 2)
        return false;
    return sum(frame, length - 1) == static_cast<unsigned char>(frame[length - 1]);
}

bool LaserFrameVerify::seal(QByteArray& frame)
{
    if (frame.size() < 2)
        return false;
    frame[frame.size() - 1] = static_cast<char>(sum(frame.constData(), frame.size() - 1));
    return true;
}

} // namespace Laser
