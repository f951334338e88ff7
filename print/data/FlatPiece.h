#pragma once
#include "print/data/FlatPieceHeader.h"
#include "print/data/FlatSegmentHeader.h"

#include <QList>

namespace Print {

//! Assembly of a flat piece: the piece header followed by its segments in
//! the order they were closed, each a header and its record bytes. This is
//! the one place where totals, the complement and the next-segment offsets
//! are computed.
class FlatPiece {
public:
    //! The piece bytes, or an empty array when `headers` or `records` is
    //! empty or their lengths differ. totalBytes, totalBytesCheck,
    //! segmentCount and firstSegmentOffset are computed; multiPiece,
    //! piecePosition, bufferIndex and continuesPath are taken from `flags`.
    //! Each header's nextSegmentOffset is set to the absolute offset of the
    //! next header (0 in the last); the segmentBytes of the headers are used
    //! as they stand.
    static QByteArray assemble(const FlatPieceHeader& flags,
                               const QList<FlatSegmentHeader>& headers,
                               const QList<QByteArray>& records);
};

} // namespace Print
