/*
 * Reads the parameter bytes of a record under several overlapping shapes; the accessors don't
 * check the opcode, so the caller must pick the one that fits it.
 */
#include "print/data/FlatRecord.h"

#include <QtEndian>
#include <cstring>

namespace Print {

FlatRecord::FlatRecord()
{
    m_data.fill(0);
}

FlatRecord::FlatRecord(const QByteArray& bytes, int offset)
{
    m_data.fill(0);
    for (int i = 0; i < Size; ++i) {
        const int at = offset + i;
        // Positions outside the array keep the 0 from the fill, so a record cut after 3 bytes
        // still has its opcode and x.
        if (at >= 0 && at < bytes.size())
            m_data[i] = static_cast<quint8>(bytes.at(at));
    }
}

qint16 FlatRecord::x() const { return qFromLittleEndian<qint16>(m_data.data() + 1); }
qint16 FlatRecord::y() const { return qFromLittleEndian<qint16>(m_data.data() + 3); }
quint16 FlatRecord::word() const { return qFromLittleEndian<quint16>(m_data.data() + 5); }
quint32 FlatRecord::value32() const { return qFromLittleEndian<quint32>(m_data.data() + 1); }
quint32 FlatRecord::rampDuration() const { return qFromLittleEndian<quint32>(m_data.data() + 3); }

float FlatRecord::floatValue() const
{
    const quint32 bits = value32();
    float f;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules; value32
    // has already fixed the byte order.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

QByteArray FlatRecord::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char*>(m_data.data()), Size);
}

} // namespace Print
