#pragma once
#include "print/data/FlatPieceHeader.h"
#include "print/data/FlatSegmentHeader.h"

#include <QByteArray>
#include <QList>

namespace Laser {
class MarkParams;
}

namespace Print {

//! Collects the records of the open segment and the closed segments of the
//! piece being built, closes segments and builds pieces with the byte rules
//! of the flat format. Not thread-safe: owned by one writer; the generator
//! touches it only while it holds its baton mutex.
class FlatPieceBuilder {
public:
    //! Appends one 7-byte record and counts it; any other length is ignored
    //! (answers false).
    bool appendRecord(const QByteArray& record);

    const QByteArray& records() const { return openRecords; }
    quint32 recordCount() const { return openRecordCount; }
    bool hasRecords() const { return !openRecords.isEmpty(); }
    //! Empties the open segment (records and count).
    void clearRecords();

    //! Closes the open segment with the layer block of `params`
    //! (loadLayerData): a SegmentStart is put in front of non-empty records
    //! and counted; the header and the records are appended to the closed
    //! segments. The open records are left in place: callers clear them.
    void closeSegment(const Laser::MarkParams& params);
    //! The same with a ready layer block.
    void closeSegment(const FlatLayerBlock& layer);

    const QList<FlatSegmentHeader>& segmentHeaders() const { return headers; }
    const QList<QByteArray>& segmentRecords() const { return closedRecords; }
    int segmentCount() const { return headers.size(); }
    bool hasSegments() const { return !headers.isEmpty() && !closedRecords.isEmpty(); }
    //! Sum of segmentBytes of the closed segments.
    quint32 segmentBytesTotal() const { return bytesTotal; }

    //! A piece of the closed segments (FlatPiece::assemble), or an empty
    //! array without closed segments. The closed segments stay.
    QByteArray buildPiece(quint32 multiPiece, quint32 piecePosition,
                          quint32 bufferIndex, quint32 continuesPath) const;

    //! Empties the open segment and the closed segments.
    void clearPieceData();

private:
    QByteArray openRecords;         //!< records of the open segment
    quint32 openRecordCount = 0;    //!< records in openRecords
    QList<FlatSegmentHeader> headers;   //!< closed segments' headers
    QList<QByteArray> closedRecords;    //!< closed segments' records, same order
    quint32 bytesTotal = 0;         //!< sum of closed segmentBytes
};

} // namespace Print
