#pragma once
#include "print/data/FlatPieceHeader.h"
#include "print/data/FlatSegmentHeader.h"

#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatRecord.h"

#include <QByteArray>
#include <QList>

#include <vector>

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
    //! Room for one record at the end of the open segment, counted; the
    //! caller writes its 7 bytes there before the next call.
    char* appendSlot()
    {
        if (m_openBytes.size() - m_openUsed < size_t(FlatRecord::Size))
            growOpen();
        char* slot = m_openBytes.data() + m_openUsed;
        m_openUsed += FlatRecord::Size;
        ++m_openRecordCount;
        return slot;
    }
    //! Appends an XY-shaped record of the low 16 bits of x and y (dots).
    //! A coordinate outside the field (beyond FieldHalfDots from the centre)
    //! is noted: its low 16 bits would put it elsewhere in the field.
    void appendXY(int opcode, qint32 x, qint32 y)
    {
        m_beyondField |= isBeyondField(x, y);
        writeXYRecord(appendSlot(), opcode, short(quint16(quint32(x))), short(quint16(quint32(y))), 0);
    }
    //! Half the field in dots: the field spans 50000 dots around its centre.
    static constexpr qint32 FieldHalfDots = 25000;
    //! The point (dots) lies outside the field.
    static bool isBeyondField(qint32 x, qint32 y)
    {
        return (quint64(qint64(x) + FieldHalfDots) > quint64(2 * FieldHalfDots))
             | (quint64(qint64(y) + FieldHalfDots) > quint64(2 * FieldHalfDots));
    }
    //! Room for `count` records at the end of the open segment, for a writer
    //! that keeps its state in registers: it writes up to `count` records
    //! from the answer on, then counts them with commitRecords() before any
    //! other call.
    char* reserveRecords(size_t count)
    {
        const size_t bytes = count * size_t(FlatRecord::Size);
        if (m_openBytes.size() - m_openUsed < bytes)
            growOpen(m_openUsed + bytes);
        return m_openBytes.data() + m_openUsed;
    }
    //! Counts `count` records written after reserveRecords(); `beyondField`
    //! when one of their points lay outside the field.
    void commitRecords(quint32 count, bool beyondField)
    {
        m_openUsed += size_t(count) * size_t(FlatRecord::Size);
        m_openRecordCount += count;
        m_beyondField |= beyondField;
    }
    //! An XY record since the last clearBeyondField lay outside the field.
    bool isBeyondField() const { return m_beyondField; }
    void clearBeyondField() { m_beyondField = false; }
    //! Appends a V32-shaped record holding an f32.
    void appendFloat(int opcode, float value) { writeFloatRecord(appendSlot(), opcode, value); }
    //! Appends a record without parameters.
    void appendNone(int opcode) { writeNoneRecord(appendSlot(), opcode); }

    //! The records of the open segment.
    QByteArray records() const;
    quint32 recordCount() const { return m_openRecordCount; }
    bool hasRecords() const { return m_openUsed > size_t(FlatRecord::Size); }
    //! Empties the open segment (records and count).
    void clearRecords();

    //! Closes the open segment with the layer block of `params`
    //! (loadLayerData): a SegmentStart is put in front of non-empty records
    //! and counted; the header and the records are appended to the closed
    //! segments. The open records are left in place: callers clear them.
    void closeSegment(const Laser::MarkParams& params);
    //! The same with a ready layer block.
    void closeSegment(const FlatLayerBlock& layer);

    const QList<FlatSegmentHeader>& segmentHeaders() const { return m_headers; }
    const QList<QByteArray>& segmentRecords() const { return m_closedRecords; }
    int segmentCount() const { return m_headers.size(); }
    bool hasSegments() const { return !m_headers.isEmpty() && !m_closedRecords.isEmpty(); }
    //! Sum of segmentBytes of the closed segments.
    quint32 segmentBytesTotal() const { return m_bytesTotal; }

    //! A piece of the closed segments (FlatPiece::assemble), or an empty
    //! array without closed segments. The closed segments stay.
    QByteArray buildPiece(quint32 multiPiece, quint32 piecePosition,
                          quint32 bufferIndex, quint32 continuesPath) const;

    //! Empties the open segment and the closed segments.
    void clearPieceData();

private:
    //! Grows the open segment's buffer to at least `bytes` (and at least double).
    void growOpen(size_t bytes = 0);

    bool m_beyondField = false;

    //! Records of the open segment, written in place after a first record's
    //! room kept for the SegmentStart that closeSegment puts in front.
    std::vector<char> m_openBytes = std::vector<char>(size_t(64 * FlatRecord::Size));
    size_t m_openUsed = size_t(FlatRecord::Size); //!< bytes of m_openBytes in use, the room included
    quint32 m_openRecordCount = 0;    //!< records in the open segment
    QList<FlatSegmentHeader> m_headers;   //!< closed segments' headers
    QList<QByteArray> m_closedRecords;    //!< closed segments' records, same order
    quint32 m_bytesTotal = 0;         //!< sum of closed segmentBytes
};

} // namespace Print
