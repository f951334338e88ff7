/*
 * Decodes the layer block of a segment header into numbers and prints them as one line of text.
 * Every field is read through u32At, which handles byte order and short input, and is then
 * reinterpreted as signed or float where needed.
 */
#include "laser/sim/FlatLayerInfo.h"

#include <QtEndian>
#include <cstring>

namespace Laser {
namespace Sim {

namespace {

quint32 u32At(const QByteArray& b, int offset)
{
    // A value that is cut off reads as 0 as a whole: in a 78-byte block, offset 76 needs 80 bytes,
    // so its two remaining bytes are ignored. Offsets must not be negative.
    if (offset + 4 > b.size())
        return 0;
    return qFromLittleEndian<quint32>(b.constData() + offset);
}

qint32 i32At(const QByteArray& b, int offset)
{
    return static_cast<qint32>(u32At(b, offset));
}

float f32At(const QByteArray& b, int offset)
{
    // Byte order is settled on the integer first, then the bits are copied unchanged: 0x42480000
    // becomes 50.0.
    const quint32 bits = u32At(b, offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

FlatLayerInfo FlatLayerInfo::fromBytes(const QByteArray& b)
{
    FlatLayerInfo l;
    // Twenty 4-byte fields at offsets 0 to 76 fill the 80 bytes, so the offsets must follow the
    // block's layout, not the struct's.
    l.markingCount = i32At(b, 0);
    l.markingSpeed = i32At(b, 4);
    l.power = f32At(b, 8);
    l.frequency = i32At(b, 12);
    l.pulseWidth = f32At(b, 16);
    l.openLightLatency = i32At(b, 20);
    l.closeLightLatency = i32At(b, 24);
    l.endLatency = i32At(b, 28);
    l.cornerLatency = i32At(b, 32);
    l.dotTime = i32At(b, 36);
    l.jumpSpeed = i32At(b, 40);
    l.jumpLatency = i32At(b, 44);
    l.jumpMaxLatency = i32At(b, 48);
    l.jumpDistance = i32At(b, 52);
    l.dotMode = i32At(b, 56);
    l.dotDiameter = i32At(b, 60);
    l.waveIOValue = i32At(b, 64);
    l.delayTime = i32At(b, 68);
    l.cw = i32At(b, 72);
    l.reserved = u32At(b, 76);
    return l;
}

QString FlatLayerInfo::toText() const
{
    // Each arg call fills the lowest marker left, so the argument order must match the text.
    // Numbering restarts in each of the three pieces; reserved is not printed.
    return QStringLiteral("count=%1 speed=%2 power=%3 frequency=%4 pulseWidth=%5 "
                          "openLight=%6 closeLight=%7 end=%8 corner=%9 ")
               .arg(markingCount).arg(markingSpeed).arg(static_cast<double>(power))
               .arg(frequency).arg(static_cast<double>(pulseWidth))
               .arg(openLightLatency).arg(closeLightLatency).arg(endLatency).arg(cornerLatency)
        + QStringLiteral("dotTime=%1 jumpSpeed=%2 jumpLatency=%3 jumpMaxLatency=%4 "
                         "jumpDistance=%5 dotMode=%6 dotDiameter=%7 waveIO=%8 delayTime=%9 ")
              .arg(dotTime).arg(jumpSpeed).arg(jumpLatency).arg(jumpMaxLatency)
              .arg(jumpDistance).arg(dotMode).arg(dotDiameter).arg(waveIOValue).arg(delayTime)
        + QStringLiteral("cw=%1").arg(cw);
}

} // namespace Sim
} // namespace Laser
