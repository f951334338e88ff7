/*
 * Joins closed segments into one contiguous piece, filling in the sizes and offsets that depend on
 * the neighbours while working on copies of the headers passed in.
 */
#include "print/data/FlatPiece.h"

namespace Print {

QByteArray FlatPiece::assemble(const FlatPieceHeader& flags,
                               const QList<FlatSegmentHeader>& headers,
                               const QList<QByteArray>& records)
{
    if (headers.isEmpty() || records.isEmpty() || headers.size() != records.size())
        return QByteArray();

    quint32 segmentTotal = 0;
    for (const FlatSegmentHeader& h : headers)
        segmentTotal += h.segmentBytes;

    FlatPieceHeader header = flags;
    header.totalBytes = segmentTotal + FlatPieceHeader::Size;
    header.totalBytesCheck = ~header.totalBytes;
    header.segmentCount = quint32(headers.size());
    header.firstSegmentOffset = FlatPieceHeader::Size;

    QByteArray out = header.toByteArray();
    out.reserve(int(header.totalBytes));
    // out.size() is still this header's own offset when the link is computed. With segments of 127
    // and 134 bytes, the first links to 80 + 127 = 207, the second to 0, and totalBytes is 341.
    for (int i = 0; i < headers.size(); ++i) {
        FlatSegmentHeader h = headers.at(i);
        // The next header starts right after this segment's bytes.
        h.nextSegmentOffset = (i + 1 < headers.size()) ? h.segmentBytes + quint32(out.size()) : 0;
        out.append(h.toByteArray());
        out.append(records.at(i));
    }
    return out;
}

} // namespace Print
