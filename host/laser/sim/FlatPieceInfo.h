#pragma once
// A decoded piece of flat print data: its 80-byte header and its segments.
#include "laser/sim/FlatSegmentInfo.h"

#include <QVector>

namespace Laser {
namespace Sim {

struct FlatPieceInfo
{
    quint32 totalBytes = 0;          //!< length of the whole piece
    quint32 totalBytesCheck = 0;     //!< complement of totalBytes
    quint32 segmentCount = 0;
    quint32 firstSegmentOffset = 0;  //!< always 80
    quint32 multiPiece = 0;          //!< 1: the document comes in several pieces
    quint32 piecePosition = 0;       //!< 0 first or only, 1 middle, 2 last
    quint32 bufferIndex = 0;
    quint32 continuesPath = 0;       //!< 1: the next piece continues a marked path
    QVector<FlatSegmentInfo> segments;

    //! True when this piece ends its document (a single piece or the last one).
    bool isDocumentEnd() const { return multiPiece == 0 || piecePosition == 2; }
    //! True when this piece begins a document (a single piece or the first one).
    bool isDocumentStart() const { return multiPiece == 0 || piecePosition == 0; }
    //! Records of all segments, in order.
    int recordTotal() const
    {
        int n = 0;
        for (const FlatSegmentInfo& s : segments)
            n += s.records.size();
        return n;
    }
};

} // namespace Sim
} // namespace Laser
