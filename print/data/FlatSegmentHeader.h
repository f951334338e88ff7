#pragma once
#include "print/data/FlatLayerBlock.h"

namespace Print {

//! The 120-byte header in front of a segment's records.
struct FlatSegmentHeader {
    static constexpr int Size = 120;

    quint32 segmentBytes = Size;  //!< 120 plus 7 times recordCount
    quint32 recordCount = 0;      //!< SegmentStart included
    quint32 nextSegmentOffset = 0;//!< absolute offset of the next header in the piece; 0 in the last
    FlatLayerBlock layer;         //!< offset 12; bytes 92..119 are reserved zero

    QByteArray toByteArray() const;
    static FlatSegmentHeader fromBytes(const QByteArray& bytes, int offset = 0);
    bool operator==(const FlatSegmentHeader& other) const;
    bool operator!=(const FlatSegmentHeader& other) const { return !(*this == other); }
};

} // namespace Print
