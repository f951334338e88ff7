#pragma once
// The encoder operations shared by every writer of flat print data (the
// generator thread and the direct piece encoder): the byte layout of each
// record lives here and nowhere else. All functions are pure apart from
// loadLayerData's log line and are safe to call from any thread.
#include "print/data/FlatLayerBlock.h"

#include <QByteArray>
#include <QLine>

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

//! Board rounding of a coordinate (dots): halves round upward, so 10.5 gives
//! 11 and -10.5 gives -10. Saturates at the 32-bit range.
qint32 roundCoordinate(double value);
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

//! Corner rule shared by every writer: true when the joint between the mark
//! moves `previous` and `next` (integer dots, p1 = from, p2 = to) turns by
//! more than 80 degrees, i.e. the interior angle is below 100 degrees.
//! Zero-length moves are never sharp.
bool isSharpCorner(const QLine& previous, const QLine& next);

//! bufferIndex of a new piece: the run value "printFlatBufferIndex" when it
//! exists and is at least 1, else 0.
quint32 currentFlatBufferIndex();

} // namespace Print
