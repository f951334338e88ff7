#pragma once
// The encoder operations shared by every writer of flat print data (the
// generator thread and the direct piece encoder): the byte layout of each
// record lives here and nowhere else. All functions are pure apart from
// loadLayerData's log line and are safe to call from any thread.
#include "print/data/FlatLayerBlock.h"

#include <QByteArray>
#include <QLine>

#include <cstring>

namespace Laser {
class MarkParams;
class SubMarkParams;
}

namespace Print {

//! Double to 32-bit integer toward zero. Values beyond the range saturate
//! and NaN gives 0, so that no out-of-range conversion is ever performed.
qint32 truncateToInt32(double value);
//! The same into [0, 2^32 - 1]; negative values give 0.
quint32 truncateToUInt32(double value);

//! roundCoordinate for any value, saturating at the 32-bit range.
qint32 roundCoordinateSaturated(double value);

//! Board rounding of a coordinate (dots): halves round upward, so 10.5 gives
//! 11 and -10.5 gives -10. Saturates at the 32-bit range. Inline, as it runs
//! twice per point; values far from the range take the saturating path.
inline qint32 roundCoordinate(double value)
{
    if (value >= 0.0) {
        if (value < 2147483646.0)
            return static_cast<qint32>(value + 0.5);
    } else if (value > -2147483646.0) {
        // Shifted to a non-negative value first, so that halves round upward.
        const qint32 k = static_cast<qint32>(value - 1.0);
        return static_cast<qint32>(value - k + 0.5) + k;
    }
    return roundCoordinateSaturated(value);
}
//! The rounded coordinate as stored in a record: its low 16 bits, so 40000
//! reads back as -25536 (no clamping).
qint16 toRecordCoordinate(double value);

//! XY-shaped record (i16 a, i16 b, u16 c); opcode 0 yields an empty array.
QByteArray makeXYRecord(int opcode, short a, short b, unsigned short c);
//! XY-shaped record of the rounded point (x, y in dots), third word 0.
QByteArray makeXYRecord(int opcode, double x, double y);
//! V32-shaped record holding the raw 32 bits `value`.
QByteArray makeV32Record(int opcode, quint32 value);
//! V32-shaped record holding an f32.
QByteArray makeFloatRecord(int opcode, float value);
//! Record without parameters (Corner, SegmentStart).
QByteArray makeNoneRecord(int opcode);

//! Delay with `value` unchanged (callers multiply their time by 1000).
QByteArray makeDelayRecord(unsigned int value);
QByteArray makeSegmentStartRecord();
QByteArray makeCornerRecord();
//! PowerRamp: u8 target power at 1, 0 at 2, u32 duration at 3.
QByteArray makePowerRampRecord(unsigned char power, unsigned int duration);

QByteArray makeSetMarkingSpeedRecord(double markingSpeed);  //!< truncated
QByteArray makeSetFrequencyRecord(double frequencyKHz);     //!< kHz times 1000, truncated
QByteArray makeSetPowerRecord(double power);                //!< f32
QByteArray makeSetPulseWidthRecord(double pulseWidth);      //!< f32
QByteArray makeSetDotTimeRecord(double dotTimeMs);          //!< ms times 1000, truncated

//! The four records of a parameter set, in the fixed order SetFrequency,
//! SetPower, SetMarkingSpeed, SetPulseWidth (28 bytes).
QByteArray makeParameterSet(const Laser::MarkParams& params);
QByteArray makeParameterSet(const Laser::SubMarkParams& params);

//! Dot diameter (mm) as written to the layer block: thousandths, rounded as
//! coordinates are; 1 or less is written as 1.
qint32 dotDiameterField(double dotDiameter);

//! Fills `block` from `params` and logs the "loadLayerData:: ..." line; a
//! null block does nothing.
void loadLayerData(const Laser::MarkParams& params, FlatLayerBlock* block);

//! The corner rule as the board defines it, on a tenth-degree grid of the
//! directions (two atan2): true when the joint between the mark moves
//! `previous` and `next` (integer dots, p1 = from, p2 = to) turns by more
//! than 80 degrees, i.e. the interior angle is below 100 degrees.
//! Zero-length moves are never sharp.
bool isSharpCornerByAngle(const QLine& previous, const QLine& next);
//! The same for the move vectors (dots).
bool isSharpCornerByAngle(int previousDx, int previousDy, int nextDx, int nextDy);

//! The corner rule shared by every writer, on the move vectors (dots): the
//! same answer as isSharpCornerByAngle on every input, decided by a dot
//! product where the interior angle is clearly away from 100 degrees (more
//! than a degree: the grid of the angle rule errs by less than 0.3 degree)
//! and by the angle rule itself near it.
inline bool isSharpCorner(int previousDx, int previousDy, int nextDx, int nextDy)
{
    if ((previousDx == 0 && previousDy == 0) || (nextDx == 0 && nextDy == 0))
        return false;
    // Cosine of the interior angle, between the way back and the way ahead.
    const double back = -(double(previousDx) * nextDx + double(previousDy) * nextDy);
    if (back >= 0.0)
        return true; // at most 90 degrees
    const double lengths = (double(previousDx) * previousDx + double(previousDy) * previousDy)
        * (double(nextDx) * nextDx + double(nextDy) * nextDy);
    const double backSquared = back * back;
    constexpr double cos99Squared = 0.024471741852423196;  // cos(99 deg)^2
    constexpr double cos101Squared = 0.036408072716606295; // cos(101 deg)^2
    if (backSquared < cos99Squared * lengths)
        return true;
    if (backSquared > cos101Squared * lengths)
        return false;
    return isSharpCornerByAngle(previousDx, previousDy, nextDx, nextDy);
}
inline bool isSharpCorner(const QLine& previous, const QLine& next)
{
    return isSharpCorner(previous.dx(), previous.dy(), next.dx(), next.dy());
}

//! Writes one XY-shaped record (i16 a, i16 b, u16 c, little-endian) at `out`.
inline void writeXYRecord(char* out, int opcode, short a, short b, unsigned short c)
{
    out[0] = char(quint8(opcode));
    out[1] = char(quint16(a) & 0xFF);
    out[2] = char(quint16(a) >> 8);
    out[3] = char(quint16(b) & 0xFF);
    out[4] = char(quint16(b) >> 8);
    out[5] = char(c & 0xFF);
    out[6] = char(c >> 8);
}
//! Writes a V32-shaped record holding the raw 32 bits `value` at `out`.
inline void writeV32Record(char* out, int opcode, quint32 value)
{
    out[0] = char(quint8(opcode));
    out[1] = char(value & 0xFF);
    out[2] = char((value >> 8) & 0xFF);
    out[3] = char((value >> 16) & 0xFF);
    out[4] = char(value >> 24);
    out[5] = 0;
    out[6] = 0;
}
//! Writes a V32-shaped record holding an f32 at `out`.
inline void writeFloatRecord(char* out, int opcode, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeV32Record(out, opcode, bits);
}
//! Writes a record without parameters (Corner, SegmentStart) at `out`.
inline void writeNoneRecord(char* out, int opcode)
{
    out[0] = char(quint8(opcode));
    for (int i = 1; i < 7; ++i)
        out[i] = 0;
}

//! bufferIndex of a new piece: the run value "printFlatBufferIndex" when it
//! exists and is at least 1, else 0.
quint32 currentFlatBufferIndex();

} // namespace Print
