#pragma once
#include <QByteArray>

namespace Print {

//! The 80-byte header of a flat piece.
struct FlatPieceHeader {
    static constexpr int Size = 80;

    quint32 totalBytes = Size;       //!< length of the whole piece
    quint32 totalBytesCheck = ~quint32(Size); //!< bitwise complement of totalBytes
    quint32 segmentCount = 0;
    quint32 firstSegmentOffset = Size; //!< always 80
    quint32 multiPiece = 0;          //!< 1 in every piece of a document sent in several pieces
    quint32 piecePosition = 0;       //!< 0 first or only, 1 middle, 2 last
    quint32 bufferIndex = 0;         //!< run value "printFlatBufferIndex" when >= 1, else 0
    quint32 continuesPath = 0;       //!< 1 when cut inside a marked path

    QByteArray toByteArray() const;  //!< bytes 32..79 reserved zero
    static FlatPieceHeader fromBytes(const QByteArray& bytes, int offset = 0);
    bool operator==(const FlatPieceHeader& other) const;
    bool operator!=(const FlatPieceHeader& other) const { return !(*this == other); }
};

} // namespace Print
