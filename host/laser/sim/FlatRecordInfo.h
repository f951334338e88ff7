#pragma once
// One decoded 7-byte record of flat print data.
#include "laser/LaserExport.h"

#include <QByteArray>
#include <QString>

namespace Laser {
namespace Sim {

class VXLASER_EXPORT FlatRecordInfo
{
public:
    FlatRecordInfo() = default;
    //! bytes must hold exactly 7 bytes; offset is where they start in the piece.
    FlatRecordInfo(const QByteArray& bytes, int offset);
    //! The 7 bytes at `record` (read, not kept); offset as above.
    FlatRecordInfo(const char* record, int offset);

    int offset() const { return m_offset; }   //!< byte offset of the record in its piece
    int opcode() const;
    QString name() const;                      //!< opcode name, e.g. "MarkTo"
    QByteArray bytes() const;

    // Shape XY (JumpTo, MarkTo, MarkPoint, DotTo): coordinates in board dots.
    qint16 x() const;
    qint16 y() const;
    quint16 word() const;                      //!< third word of an XY record
    // Shapes with a 32-bit value at offset 1.
    qint32 int32() const;
    quint32 uint32() const;
    float float32() const;
    // PowerRamp.
    quint8 rampPower() const;                  //!< target power (%)
    quint32 rampDuration() const;              //!< duration (board units, as written)

    //! The decoded values as text, e.g. "x=100 y=-200 w=0".
    QString valuesText() const;

private:
    // Held in place: a piece decodes thousands of records.
    unsigned char m_bytes[7] = {};
    bool m_set = false; //!< made from bytes (a default record has none)
    int m_offset = 0;
};

} // namespace Sim
} // namespace Laser
