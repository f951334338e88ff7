/*
 * Converts the piece header between its struct and its 80 bytes, with toByteArray and fromBytes
 * sharing one field order that must change in both together.
 */
#include "print/data/FlatPieceHeader.h"

#include <QtEndian>

namespace Print {

QByteArray FlatPieceHeader::toByteArray() const
{
    const quint32 fields[8] = {totalBytes, totalBytesCheck, segmentCount, firstSegmentOffset,
                               multiPiece, piecePosition, bufferIndex, continuesPath};
    QByteArray out(Size, '\0');
    // Field i lands at byte 4 * i, so the eight fields fill bytes 0 to 31.
    for (int i = 0; i < 8; ++i)
        qToLittleEndian<quint32>(fields[i], out.data() + 4 * i);
    return out;
}

FlatPieceHeader FlatPieceHeader::fromBytes(const QByteArray& bytes, int offset)
{
    QByteArray raw = bytes.mid(offset, Size);
    // Zero padding keeps the fixed reads in bounds: from 10 remaining bytes, segmentCount gets its
    // two low bytes and later fields become 0.
    raw.append(QByteArray(Size - raw.size(), '\0'));
    const auto at = [&raw](int i) { return qFromLittleEndian<quint32>(raw.constData() + 4 * i); };
    FlatPieceHeader h;
    h.totalBytes = at(0);
    h.totalBytesCheck = at(1);
    h.segmentCount = at(2);
    h.firstSegmentOffset = at(3);
    h.multiPiece = at(4);
    h.piecePosition = at(5);
    h.bufferIndex = at(6);
    h.continuesPath = at(7);
    return h;
}

bool FlatPieceHeader::operator==(const FlatPieceHeader& other) const
{
    return toByteArray() == other.toByteArray();
}

} // namespace Print
