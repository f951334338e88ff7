#include "print/data/FlatPieceBuilder.h"
#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatPiece.h"
#include "print/data/FlatOpcode.h"
#include "print/data/FlatRecord.h"

#include <algorithm>
#include <cstring>

namespace Print {

bool FlatPieceBuilder::appendRecord(const QByteArray& record)
{
    if (record.size() != FlatRecord::Size)
        return false;
    std::memcpy(appendSlot(), record.constData(), size_t(FlatRecord::Size));
    return true;
}

void FlatPieceBuilder::growOpen()
{
    openBytes.resize(std::max(openBytes.size() * 2, size_t(64 * FlatRecord::Size)));
}

QByteArray FlatPieceBuilder::records() const
{
    return QByteArray(openBytes.data() + FlatRecord::Size, int(openUsed) - FlatRecord::Size);
}

void FlatPieceBuilder::clearRecords()
{
    openUsed = size_t(FlatRecord::Size);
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
    QByteArray records;
    if (hasRecords()) {
        // The room at the head takes the SegmentStart.
        writeNoneRecord(openBytes.data(), FlatOpcode::SegmentStart);
        ++openRecordCount;
        records = QByteArray(openBytes.data(), int(openUsed));
    }
    FlatSegmentHeader header;
    header.segmentBytes = quint32(records.size()) + FlatSegmentHeader::Size;
    header.recordCount = openRecordCount;
    header.nextSegmentOffset = 0;
    header.layer = layer;
    headers.append(header);
    closedRecords.append(records);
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
