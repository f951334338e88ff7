#include "print/data/FlatPieceBuilder.h"
#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatPiece.h"
#include "print/data/FlatRecord.h"

namespace Print {

bool FlatPieceBuilder::appendRecord(const QByteArray& record)
{
    if (record.size() != FlatRecord::Size)
        return false;
    openRecords.append(record);
    ++openRecordCount;
    return true;
}

void FlatPieceBuilder::clearRecords()
{
    openRecords.clear();
    openRecordCount = 0;
}

void FlatPieceBuilder::closeSegment(const Laser::MarkParams& params)
{
    FlatLayerBlock layer;
    loadLayerData(params, &layer);
    closeSegment(layer);
}

void FlatPieceBuilder::closeSegment(const FlatLayerBlock& layer)
{
    if (!openRecords.isEmpty()) {
        openRecords.prepend(makeSegmentStartRecord());
        ++openRecordCount;
    }
    FlatSegmentHeader header;
    header.segmentBytes = quint32(openRecords.size()) + FlatSegmentHeader::Size;
    header.recordCount = openRecordCount;
    header.nextSegmentOffset = 0;
    header.layer = layer;
    headers.append(header);
    closedRecords.append(openRecords);
    bytesTotal += header.segmentBytes;
}

QByteArray FlatPieceBuilder::buildPiece(quint32 multiPiece, quint32 piecePosition,
                                        quint32 bufferIndex, quint32 continuesPath) const
{
    if (!hasSegments())
        return QByteArray();
    FlatPieceHeader flags;
    flags.multiPiece = multiPiece;
    flags.piecePosition = piecePosition;
    flags.bufferIndex = bufferIndex;
    flags.continuesPath = continuesPath;
    return FlatPiece::assemble(flags, headers, closedRecords);
}

void FlatPieceBuilder::clearPieceData()
{
    clearRecords();
    headers.clear();
    closedRecords.clear();
    bytesTotal = 0;
}

} // namespace Print
