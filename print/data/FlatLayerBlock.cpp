/*
 * Converts the layer block to and from its 80 bytes, one little-endian 32-bit word per field.
 * toByteArray() and fromBytes() go through the fields in the same order, and that order is the
 * layout, so a change to one must be made in the other. Comparison builds on toByteArray().
 */
#include "print/data/FlatLayerBlock.h"

#include <QtEndian>
#include <cstring>

namespace Print {

namespace {

// Copies the bits, as a numeric cast would turn 0.5 into 0; 1.0 gives 0x3F800000.
quint32 floatBits(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float bitsFloat(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

QByteArray FlatLayerBlock::toByteArray() const
{
    const quint32 fields[20] = {
        quint32(markingCount), quint32(markingSpeed), floatBits(power), quint32(frequency),
        floatBits(pulseWidth), quint32(openLightLatency), quint32(closeLightLatency),
        quint32(endLatency), quint32(cornerLatency), quint32(dotTime), quint32(jumpSpeed),
        quint32(jumpLatency), quint32(jumpMaxLatency), quint32(jumpDistance), quint32(dotMode),
        quint32(dotDiameter), quint32(waveIOValue), quint32(delayTime), quint32(cw), 0u};
    QByteArray out(Size, '\0');
    for (int i = 0; i < 20; ++i)
        qToLittleEndian<quint32>(fields[i], out.data() + 4 * i);
    return out;
}

FlatLayerBlock FlatLayerBlock::fromBytes(const QByteArray& bytes, int offset)
{
    QByteArray raw = bytes.mid(offset, Size);
    // mid() returns only the bytes that exist, so the rest is filled with zeros to keep the reads
    // below inside the buffer. Empty input thus gives a dotDiameter of 0, not the default 1.
    raw.append(QByteArray(Size - raw.size(), '\0'));
    quint32 f[20];
    for (int i = 0; i < 20; ++i)
        f[i] = qFromLittleEndian<quint32>(raw.constData() + 4 * i);
    FlatLayerBlock b;
    b.markingCount = qint32(f[0]);
    b.markingSpeed = qint32(f[1]);
    b.power = bitsFloat(f[2]);
    b.frequency = qint32(f[3]);
    b.pulseWidth = bitsFloat(f[4]);
    b.openLightLatency = qint32(f[5]);
    b.closeLightLatency = qint32(f[6]);
    b.endLatency = qint32(f[7]);
    b.cornerLatency = qint32(f[8]);
    b.dotTime = qint32(f[9]);
    b.jumpSpeed = qint32(f[10]);
    b.jumpLatency = qint32(f[11]);
    b.jumpMaxLatency = qint32(f[12]);
    b.jumpDistance = qint32(f[13]);
    b.dotMode = qint32(f[14]);
    b.dotDiameter = qint32(f[15]);
    b.waveIOValue = qint32(f[16]);
    b.delayTime = qint32(f[17]);
    b.cw = qint32(f[18]);
    b.reserved = f[19];
    return b;
}

// toByteArray() writes 0 for reserved whatever it holds, so that field is compared by itself.
// Blocks holding the same NaN are equal; 0.0 and -0.0 are not.
bool FlatLayerBlock::operator==(const FlatLayerBlock& other) const
{
    // Byte equality, so that float fields compare by their stored bits.
    return toByteArray() == other.toByteArray() && reserved == other.reserved;
}

} // namespace Print
