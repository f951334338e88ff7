/*
 * Converts between an entity's identifier and name and the fixed-length, checksummed queue element
 * that carries them.
 */
#include "print/data/ActionFrame.h"

#include "laser/LaserFrameVerify.h"

#include <QtEndian>

namespace Print {

ActionFrame::ActionFrame(int entityID, const QString& entityName)
    : m_entityID(entityID), m_entityName(entityName.left(kMaxNameChars)), m_valid(true)
{
}

bool ActionFrame::isFrame(const QByteArray& bytes)
{
    // The length is compared first, so the sum is never taken over a shorter buffer.
    return bytes.size() == kFrameBytes && Laser::LaserFrameVerify::verifySum(bytes.constData(), kFrameBytes);
}

ActionFrame ActionFrame::parse(const QByteArray& bytes)
{
    if (!isFrame(bytes))
        return ActionFrame();
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    const int id = static_cast<int>(qFromLittleEndian<quint32>(data));
    QString name;
    for (int i = 0; i < kNameBytes / 2; ++i) {
        const ushort unit = qFromLittleEndian<quint16>(data + kNameOffset + 2 * i);
        if (unit == 0)
            break;
        name.append(QChar(unit));
    }
    return ActionFrame(id, name);
}

QByteArray ActionFrame::toBytes() const
{
    if (!m_valid)
        return QByteArray();
    // The zero fill also ends the name: 127 characters take offsets 4 to 257, leaving 258 and 259
    // zero.
    QByteArray bytes(kFrameBytes, '\0');
    uchar* data = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint32>(static_cast<quint32>(m_entityID), data);
    for (int i = 0; i < m_entityName.size(); ++i)
        qToLittleEndian<quint16>(m_entityName.at(i).unicode(), data + kNameOffset + 2 * i);
    // Sealed last, because the check byte covers the identifier and name written above.
    Laser::LaserFrameVerify::seal(bytes);
    return bytes;
}

} // namespace Print
