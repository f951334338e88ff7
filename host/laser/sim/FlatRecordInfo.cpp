/*
 * Holds the seven raw bytes of a record and decodes them on each call: byte 0 is the opcode, the
 * rest little-endian parameters. The accessors do not look at the opcode, so one that does not fit
 * it still returns a number, just not a meaningful one. Callers choose by
 * FlatOpcodeTable::shape(), as valuesText() does.
 */
#include "laser/sim/FlatRecordInfo.h"

#include "laser/sim/FlatOpcodeTable.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace Laser {
namespace Sim {

FlatRecordInfo::FlatRecordInfo(const QByteArray& bytes, int offset)
    : m_set(true)
    , m_offset(offset)
{
    // A shorter array fills only the front and the rest keeps its zeros; bytes past the seventh
    // are ignored.
    std::memcpy(m_bytes, bytes.constData(), size_t(std::min(bytes.size(), 7)));
}

FlatRecordInfo::FlatRecordInfo(const char* record, int offset)
    : m_set(true)
    , m_offset(offset)
{
    std::memcpy(m_bytes, record, sizeof m_bytes);
}

QByteArray FlatRecordInfo::bytes() const
{
    return m_set ? QByteArray(reinterpret_cast<const char*>(m_bytes), sizeof m_bytes) : QByteArray();
}

int FlatRecordInfo::opcode() const
{
    return m_bytes[0];
}

QString FlatRecordInfo::name() const
{
    return FlatOpcodeTable::name(opcode());
}

qint16 FlatRecordInfo::x() const
{
    // The bytes 38 FF give 0xFF38, which is -200 as a signed 16-bit value.
    return qFromLittleEndian<qint16>(m_bytes + 1);
}

qint16 FlatRecordInfo::y() const
{
    return qFromLittleEndian<qint16>(m_bytes + 3);
}

quint16 FlatRecordInfo::word() const
{
    return qFromLittleEndian<quint16>(m_bytes + 5);
}

qint32 FlatRecordInfo::int32() const
{
    return qFromLittleEndian<qint32>(m_bytes + 1);
}

quint32 FlatRecordInfo::uint32() const
{
    return qFromLittleEndian<quint32>(m_bytes + 1);
}

float FlatRecordInfo::float32() const
{
    // A copy of the bits, not a conversion of the number: the bytes 00 00 48 42 give 0x42480000,
    // which is 50.0.
    const quint32 bits = uint32();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

quint8 FlatRecordInfo::rampPower() const
{
    return m_bytes[1];
}

quint32 FlatRecordInfo::rampDuration() const
{
    return qFromLittleEndian<quint32>(m_bytes + 3);
}

QString FlatRecordInfo::valuesText() const
{
    switch (FlatOpcodeTable::shape(opcode())) {
    case FlatOpcodeTable::ShapeXY:
        return QStringLiteral("x=%1 y=%2 w=%3").arg(x()).arg(y()).arg(word());
    case FlatOpcodeTable::ShapeInt32:
        return QStringLiteral("value=%1").arg(int32());
    case FlatOpcodeTable::ShapeUInt32:
        return QStringLiteral("value=%1").arg(uint32());
    case FlatOpcodeTable::ShapeFloat32:
        return QStringLiteral("value=%1").arg(static_cast<double>(float32()));
    case FlatOpcodeTable::ShapePowerRamp:
        return QStringLiteral("power=%1 duration=%2").arg(rampPower()).arg(rampDuration());
    case FlatOpcodeTable::ShapeNone:
        break;
    }
    // The table gives ShapeNone for an unknown opcode too, so this test separates the two cases:
    // six raw bytes in hex, or no text.
    if (!FlatOpcodeTable::isKnown(opcode()))
        return QString::fromLatin1(bytes().mid(1).toHex(' '));
    return QString();
}

} // namespace Sim
} // namespace Laser
