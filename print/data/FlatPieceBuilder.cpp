/*
 * Gathers 7-byte records in one growing buffer, freezes them into segments and hands those to
 * FlatPiece for assembly. Records go in first, closeSegment copies them out under a header, and
 * buildPiece reads just the closed segments. Clearing leaves the beyond-field mark alone;
 * clearBeyondField resets it.
 */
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

void FlatPieceBuilder::growOpen(size_t bytes)
{
    // Resizing can move the buffer, so a pointer from appendSlot or reserveRecords must not be
    // kept across another append.
    m_openBytes.resize(std::max({m_openBytes.size() * 2, size_t(64 * FlatRecord::Size), bytes}));
}

QByteArray FlatPieceBuilder::records() const
{
    return QByteArray(m_openBytes.data() + FlatRecord::Size, int(m_openUsed) - FlatRecord::Size);
}

void FlatPieceBuilder::clearRecords()
{
    // Back to 7, not 0: the head room stays reserved and the allocated buffer is reused.
    m_openUsed = size_t(FlatRecord::Size);
    m_openRecordCount = 0;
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
        writeNoneRecord(m_openBytes.data(), FlatOpcode::SegmentStart);
        // Two open records occupy 21 bytes with the head room, giving a count of 3 and
        // segmentBytes of 141. The raised count persists until clearRecords, which must run before
        // the next segment is filled.
        ++m_openRecordCount;
        records = QByteArray(m_openBytes.data(), int(m_openUsed));
    }
    FlatSegmentHeader header;
    header.segmentBytes = quint32(records.size()) + FlatSegmentHeader::Size;
    header.recordCount = m_openRecordCount;
    header.nextSegmentOffset = 0;
    header.layer = layer;
    m_headers.append(header);
    m_closedRecords.append(records);
    m_bytesTotal += header.segmentBytes;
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
    return FlatPiece::assemble(flags, m_headers, m_closedRecords);
}

void FlatPieceBuilder::clearPieceData()
{
    clearRecords();
    m_headers.clear();
    m_closedRecords.clear();
    m_bytesTotal = 0;
}

} // namespace Print
