/*
 * Turns marking values into fixed-size flat records: an opcode byte first, then little-endian
 * parameters, with unused bytes left at zero. The setters scale and narrow their value, then hand
 * it to the V32 builder, floats going through as raw bits; points are rounded to dots and cut to
 * 16 bits. The same marking parameters can also be copied into a layer block, with matching
 * scaling for speed and frequency. The corner rule works apart from the records, on directions cut
 * to tenths of a degree. No state is kept between calls; only the console log and the run settings
 * are reached from here.
 */
#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatOpcode.h"
#include "print/data/FlatRecord.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "laser/MarkParams.h"
#include "laser/SubMarkParams.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace Print {

namespace {

QByteArray emptyRecord(int opcode)
{
    // Zeroed up front, so a builder writes just the bytes it uses and the rest have a defined
    // value.
    QByteArray r(FlatRecord::Size, '\0');
    r[0] = char(quint8(opcode));
    return r;
}

// Direction of the line from a to b in degrees, on the tenth-degree grid
// of the corner rule.
double normaliseAngle(double angle)
{
    // Adding a full turn first keeps angles down to -360 non-negative, so truncation rounds down:
    // -70 becomes 2900 and gives 290.0, while 460 becomes 8200, wraps to 1000 and gives 100.0.
    const int n = truncateToInt32((angle + 360.0) * 10.0);
    return (n % 3600) / 10.0;
}

double lineAngle(const QPoint& from, const QPoint& to)
{
    const double rad = std::atan2(double(to.y() - from.y()), double(to.x() - from.x()));
    // The shortened pi affects the grid: results come out slightly too large in magnitude, so the
    // move (0, 10) gives 90.0 but (0, -10) falls just short of 270 and gives 269.9. More digits
    // would shift angles that lie on a grid step.
    return normaliseAngle(rad * 180.0 / 3.1415926);
}

template <typename Params>
QByteArray parameterSet(const Params& params)
{
    QByteArray out;
    out.reserve(4 * FlatRecord::Size);
    out.append(makeSetFrequencyRecord(params.frequency()));
    out.append(makeSetPowerRecord(params.power()));
    out.append(makeSetMarkingSpeedRecord(params.markingSpeed()));
    out.append(makeSetPulseWidthRecord(params.pulseWidth()));
    return out;
}

} // namespace

qint32 truncateToInt32(double value)
{
    // NaN fails both range comparisons below, so without this test it would reach the cast, which
    // is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

quint32 truncateToUInt32(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<quint32>::max();
    return static_cast<quint32>(value);
}

qint32 roundCoordinateSaturated(double value)
{
    if (value >= 0.0)
        return truncateToInt32(value + 0.5);
    const qint32 k = truncateToInt32(value - 1.0);
    return truncateToInt32(value - k + 0.5) + k;
}

qint16 toRecordCoordinate(double value)
{
    // Going through unsigned types makes the wrap modulo 65536 explicit: -70000 leaves 61072 in
    // the low word, which reads back as -4464.
    return static_cast<qint16>(static_cast<quint16>(quint32(roundCoordinate(value)) & 0xFFFFu));
}

QByteArray makeXYRecord(int opcode, short a, short b, unsigned short c)
{
    // Only this builder treats opcode 0 as no record; the V32 and parameterless ones return a
    // full-size record for it.
    if (opcode == 0)
        return QByteArray();
    QByteArray r = emptyRecord(opcode);
    qToLittleEndian<qint16>(a, r.data() + 1);
    qToLittleEndian<qint16>(b, r.data() + 3);
    qToLittleEndian<quint16>(c, r.data() + 5);
    return r;
}

QByteArray makeXYRecord(int opcode, double x, double y)
{
    return makeXYRecord(opcode, toRecordCoordinate(x), toRecordCoordinate(y), 0);
}

QByteArray makeV32Record(int opcode, quint32 value)
{
    QByteArray r = emptyRecord(opcode);
    qToLittleEndian<quint32>(value, r.data() + 1);
    return r;
}

QByteArray makeFloatRecord(int opcode, float value)
{
    // The bits are copied, not the number converted, so the fraction survives: 1.0f is stored as
    // 0x3F800000, bytes 00 00 80 3F.
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return makeV32Record(opcode, bits);
}

QByteArray makeNoneRecord(int opcode)
{
    return emptyRecord(opcode);
}

QByteArray makeDelayRecord(unsigned int value)
{
    return makeV32Record(FlatOpcode::Delay, value);
}

QByteArray makeSegmentStartRecord()
{
    return emptyRecord(FlatOpcode::SegmentStart);
}

QByteArray makeCornerRecord()
{
    return emptyRecord(FlatOpcode::Corner);
}

QByteArray makePowerRampRecord(unsigned char power, unsigned int duration)
{
    QByteArray r = emptyRecord(FlatOpcode::PowerRamp);
    r[1] = char(power);
    qToLittleEndian<quint32>(duration, r.data() + 3);
    return r;
}

QByteArray makeSetMarkingSpeedRecord(double markingSpeed)
{
    // A negative speed keeps its two's complement bits, so a reader taking the field as i32 gets
    // the same number back.
    return makeV32Record(FlatOpcode::SetMarkingSpeed, quint32(truncateToInt32(markingSpeed)));
}

QByteArray makeSetFrequencyRecord(double frequencyKHz)
{
    // Scaled before truncating, so fractions of a kHz survive: 1.2345 is stored as 1234.
    return makeV32Record(FlatOpcode::SetFrequency, quint32(truncateToInt32(frequencyKHz * 1000.0)));
}

QByteArray makeSetPowerRecord(double power)
{
    return makeFloatRecord(FlatOpcode::SetPower, float(power));
}

QByteArray makeSetPulseWidthRecord(double pulseWidth)
{
    return makeFloatRecord(FlatOpcode::SetPulseWidth, float(pulseWidth));
}

QByteArray makeSetDotTimeRecord(double dotTimeMs)
{
    // Unlike frequency, this is an unsigned field: 0.25 ms is stored as 250 and a negative time as
    // 0.
    return makeV32Record(FlatOpcode::SetDotTime, truncateToUInt32(dotTimeMs * 1000.0));
}

QByteArray makeParameterSet(const Laser::MarkParams& params)
{
    return parameterSet(params);
}

QByteArray makeParameterSet(const Laser::SubMarkParams& params)
{
    return parameterSet(params);
}

qint32 dotDiameterField(double dotDiameter)
{
    // Rounding absorbs a quotient that lands just under a whole number, which truncation would
    // store one too low.
    const qint32 v = roundCoordinate(dotDiameter / 0.001);
    return v <= 1 ? 1 : v;
}

// A null block returns before the log line too. The log shows the stored fields except for pulse
// width, which is truncated for printing while the block keeps the float.
void loadLayerData(const Laser::MarkParams& params, FlatLayerBlock* block)
{
    if (!block)
        return;
    FlatLayerBlock& b = *block;
    b.markingCount = truncateToInt32(params.markingCount());
    b.markingSpeed = truncateToInt32(params.markingSpeed());
    b.power = float(params.power());
    b.frequency = truncateToInt32(params.frequency() * 1000.0);
    b.pulseWidth = float(params.pulseWidth());
    b.openLightLatency = truncateToInt32(params.openLightLatency());
    b.closeLightLatency = truncateToInt32(params.closeLightLatency());
    b.endLatency = truncateToInt32(params.endLatency());
    b.cornerLatency = truncateToInt32(params.cornerLatency());
    b.dotTime = truncateToInt32(params.dotTime());
    b.jumpSpeed = truncateToInt32(params.jumpSpeed());
    b.jumpLatency = truncateToInt32(params.jumpLatency());
    b.jumpMaxLatency = truncateToInt32(params.jumpMaxLatency());
    b.jumpDistance = truncateToInt32(params.jumpDistance() * 1000.0);
    b.dotMode = truncateToInt32(params.dotMode());
    b.dotDiameter = dotDiameterField(params.dotDiameter());
    b.waveIOValue = truncateToInt32(params.waveIOValue());
    b.delayTime = truncateToInt32(params.delayTime());
    b.cw = truncateToInt32(params.cw());
    b.reserved = 0;

    // Dot mode is printed before the jump settings, unlike the block order.
    Core::ConsoleSingleton::instance()->log(
        "loadLayerData:: %d,%d,%f,%d,%d-%d,%d,%d,%d,%d-%d,%d,%d,%d,%d-%d,%d,%d,%d",
        b.markingCount, b.markingSpeed, double(b.power), b.frequency,
        truncateToInt32(params.pulseWidth()), b.openLightLatency, b.closeLightLatency,
        b.endLatency, b.cornerLatency, b.dotTime, b.dotMode, b.jumpSpeed, b.jumpLatency,
        b.jumpMaxLatency, b.jumpDistance, b.dotDiameter, b.waveIOValue, b.delayTime, b.cw);
}

bool isSharpCornerByAngle(int previousDx, int previousDy, int nextDx, int nextDy)
{
    return isSharpCornerByAngle(QLine(0, 0, previousDx, previousDy), QLine(0, 0, nextDx, nextDy));
}

bool isSharpCornerByAngle(const QLine& previous, const QLine& next)
{
    // A zero-length move has no direction, yet atan2(0, 0) would report 0 degrees and could pass
    // as a corner.
    if (previous.p1() == previous.p2() || next.p1() == next.p2())
        return false;
    // Both directions are seen from the joint, so their difference is the interior angle. For (10,
    // 0) then (0, 10), back is 180, the window is 80 to 280 and ahead is 90: sharp. Going straight
    // on gives ahead 0, outside the window.
    const double back = lineAngle(previous.p2(), previous.p1());
    const double ahead = lineAngle(next.p1(), next.p2());
    const double low = normaliseAngle(back - 100.0);
    const double high = normaliseAngle(back + 100.0);
    // The bounds are excluded. With back at 30 the window runs from 290 through 0 to 130, so low
    // exceeds high and the wrapped test below decides; an ahead of 350 is then sharp.
    if (high > low)
        return low < ahead && ahead < high;
    // The window wraps through 0 degrees.
    return (ahead > low && ahead - 0.000001 < 360.0) || (ahead + 0.000001 > 0.0 && ahead < high);
}

quint32 currentFlatBufferIndex()
{
    Core::Settings* settings = Core::Settings::instance();
    if (!settings->hasRunValue(Core::RunValue::printFlatBufferIndex))
        return 0;
    const int index = settings->runValue(Core::RunValue::printFlatBufferIndex).toInt();
    return index >= 1 ? quint32(index) : 0u;
}

} // namespace Print
