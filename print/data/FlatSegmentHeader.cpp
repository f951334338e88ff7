/*
 * Converts a segment header between its struct and its 120 bytes: three little-endian counters,
 * then the layer block, which does its own conversion.
 */
#include "print/data/FlatSegmentHeader.h"

#include <QtEndian>

namespace Print {

QByteArray FlatSegmentHeader::toByteArray() const
{
    QByteArray out(Size, '\0');
    qToLittleEndian<quint32>(segmentBytes, out.data());
    qToLittleEndian<quint32>(recordCount, out.data() + 4);
    qToLittleEndian<quint32>(nextSegmentOffset, out.data() + 8);
    // The replacement must be exactly FlatLayerBlock::Size bytes long, or the header would no
    // longer be 120 bytes.
    out.replace(12, FlatLayerBlock::Size, layer.toByteArray());
    return out;
}

FlatSegmentHeader FlatSegmentHeader::fromBytes(const QByteArray& bytes, int offset)
{
    QByteArray raw = bytes.mid(offset, Size);
    // A short tail is padded with zeros, so the reads below, the layer block's included, have a
    // full 120 bytes to work on.
    raw.append(QByteArray(Size - raw.size(), '\0'));
    FlatSegmentHeader h;
    h.segmentBytes = qFromLittleEndian<quint32>(raw.constData());
    h.recordCount = qFromLittleEndian<quint32>(raw.constData() + 4);
    h.nextSegmentOffset = qFromLittleEndian<quint32>(raw.constData() + 8);
    h.layer = FlatLayerBlock::fromBytes(raw, 12);
    return h;
}

bool FlatSegmentHeader::operator==(const FlatSegmentHeader& other) const
{
    return segmentBytes == other.segmentBytes && recordCount == other.recordCount
        && nextSegmentOffset == other.nextSegmentOffset && layer == other.layer;
}

} // namespace Print
