#pragma once
// Check byte of a board frame (for example a 262-byte action frame): the last
// byte of a frame is the low 8 bits of the sum of all bytes before it, each
// taken as unsigned.

#include "laser/LaserExport.h"

#include <QByteArray>

namespace Laser {

class VXLASER_EXPORT LaserFrameVerify
{
public:
    //! True when frame[length - 1] equals the 8-bit sum of frame[0 .. length - 2].
    //! A null frame or a length below 2 is never valid.
    static bool verifySum(const char* frame, int length);
    //! The 8-bit sum of the first length bytes.
    static unsigned char sum(const char* data, int length);
    //! Writes the check byte into the last byte of frame (size at least 2).
    static bool seal(QByteArray& frame);
};

} // namespace Laser
