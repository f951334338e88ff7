/*
 * Decodes a piece of flat print data in one pass and stops at the first broken rule. read() clears
 * the old result, has readHeader() fill and check the header, then calls readSegment() for each
 * segment at an offset that grows by the size of the one before. Failures go through fail(), whose
 * false travels back up to read(), so the members hold one error next to what was decoded before
 * it. dump() prints from those members and therefore also works after a failure.
 */
#include "laser/sim/FlatPieceReader.h"

#include "laser/sim/FlatOpcodeTable.h"

#include <QTextStream>
#include <QtEndian>

namespace Laser {
namespace Sim {

namespace {

// Does no bounds check: the caller must have made sure that four bytes exist at offset. The bytes
// 50 00 00 00 (hex) give 80.
quint32 u32At(const QByteArray& b, int offset)
{
    return qFromLittleEndian<quint32>(b.constData() + offset);
}

// Bytes of a record's parameters that its opcode leaves unused: {first, count}.
struct UnusedBytes
{
    int first;
    int count;
};

// Positions count from the start of the record, whose parameters begin at byte 1. A 32-bit value
// fills bytes 1 to 4 and leaves 5 and 6; a power ramp uses byte 1 and bytes 3 to 6 and leaves byte
// 2.
UnusedBytes unusedBytes(FlatOpcodeTable::Shape shape)
{
    switch (shape) {
    case FlatOpcodeTable::ShapeNone:
        return {1, 6};
    case FlatOpcodeTable::ShapeInt32:
    case FlatOpcodeTable::ShapeUInt32:
    case FlatOpcodeTable::ShapeFloat32:
        return {5, 2};
    case FlatOpcodeTable::ShapePowerRamp:
        return {2, 1};
    case FlatOpcodeTable::ShapeXY:
        break;
    }
    // An XY record uses all six bytes; the count of 0 makes the caller's loop check nothing.
    return {0, 0};
}

} // namespace

FlatPieceReader::FlatPieceReader(const QByteArray& bytes)
{
    read(bytes);
}

// Returns false so that a check can report and leave in one statement. The offset must not be
// negative, since FlatReadError takes a negative one as no error.
bool FlatPieceReader::fail(int offset, const QString& message)
{
    m_error.offset = offset;
    m_error.message = message;
    return false;
}

// The range must lie within bytes. The error carries the offset of the first non-zero byte, not
// the start of the range.
bool FlatPieceReader::checkZero(const QByteArray& bytes, int from, int count, const QString& what)
{
    for (int i = from; i < from + count; ++i) {
        if (bytes.at(i) != 0)
            return fail(i, QStringLiteral("%1 must be zero, found 0x%2")
                               .arg(what)
                               .arg(static_cast<quint8>(bytes.at(i)), 2, 16, QLatin1Char('0')));
    }
    return true;
}

bool FlatPieceReader::read(const QByteArray& bytes)
{
    // Both are reset so that an instance can read one piece after another without keeping an old
    // error or old segments.
    m_piece = FlatPieceInfo();
    m_error = FlatReadError();
    if (!readHeader(bytes))
        return false;

    int offset = kPieceHeaderBytes;
    for (quint32 i = 0; i < m_piece.segmentCount; ++i) {
        FlatSegmentInfo segment;
        const bool last = (i + 1 == m_piece.segmentCount);
        const bool ok = readSegment(bytes, offset, last, &segment);
        // A failing segment is kept only if at least one record was decoded, so that dump() can
        // list the records up to the error. One that fails in its header is dropped.
        if (segment.offset >= 0 && (ok || !segment.records.isEmpty()))
            m_piece.segments.append(segment);
        if (!ok)
            return false;
        // The cast fits an int because readSegment() has checked that the segment ends within the
        // piece.
        offset += static_cast<int>(segment.segmentBytes);
    }
    // The segment chain may end early: a header of 80 bytes and one segment of 127 reach 207, so a
    // piece of 210 bytes fails here with 3 left over.
    if (offset != bytes.size())
        return fail(offset, QStringLiteral("%1 bytes follow the last segment")
                                .arg(bytes.size() - offset));
    return true;
}

bool FlatPieceReader::readHeader(const QByteArray& bytes)
{
    // Must come before the field reads below, which do not check the length themselves.
    if (bytes.size() < kPieceHeaderBytes)
        return fail(bytes.size(), QStringLiteral("truncated piece header: %1 of 80 bytes")
                                      .arg(bytes.size()));
    FlatPieceInfo& p = m_piece;
    // All fields are stored before the first check, so dump() shows the whole header even when one
    // of them is wrong.
    p.totalBytes = u32At(bytes, 0);
    p.totalBytesCheck = u32At(bytes, 4);
    p.segmentCount = u32At(bytes, 8);
    p.firstSegmentOffset = u32At(bytes, 12);
    p.multiPiece = u32At(bytes, 16);
    p.piecePosition = u32At(bytes, 20);
    p.bufferIndex = u32At(bytes, 24);
    p.continuesPath = u32At(bytes, 28);

    if (p.totalBytes != static_cast<quint32>(bytes.size()))
        return fail(0, QStringLiteral("totalBytes %1 differs from the piece length %2")
                           .arg(p.totalBytes).arg(bytes.size()));
    // For a totalBytes of 207 (0x000000CF) the check field must be 0xFFFFFF30.
    if (p.totalBytesCheck != ~p.totalBytes)
        return fail(4, QStringLiteral("totalBytesCheck %1 is not the complement of totalBytes %2")
                           .arg(p.totalBytesCheck).arg(p.totalBytes));
    if (p.segmentCount == 0)
        return fail(8, QStringLiteral("segmentCount is 0: a piece holds at least one segment"));
    if (p.firstSegmentOffset != kPieceHeaderBytes)
        return fail(12, QStringLiteral("firstSegmentOffset %1 is not 80").arg(p.firstSegmentOffset));
    if (p.multiPiece > 1)
        return fail(16, QStringLiteral("multiPiece %1 is neither 0 nor 1").arg(p.multiPiece));
    if (p.piecePosition > 2)
        return fail(20, QStringLiteral("piecePosition %1 is not 0, 1 or 2").arg(p.piecePosition));
    if (p.multiPiece == 0 && p.piecePosition != 0)
        return fail(20, QStringLiteral("piecePosition %1 in a single-piece document").arg(p.piecePosition));
    if (p.continuesPath > 1)
        return fail(28, QStringLiteral("continuesPath %1 is neither 0 nor 1").arg(p.continuesPath));
    return checkZero(bytes, 32, 48, QStringLiteral("reserved byte of the piece header"));
}

bool FlatPieceReader::readSegment(const QByteArray& bytes, int offset, bool last, FlatSegmentInfo* s)
{
    s->offset = offset;
    if (offset + kSegmentHeaderBytes > bytes.size())
        return fail(offset, QStringLiteral("truncated segment header: %1 of 120 bytes")
                                .arg(bytes.size() - offset));
    s->segmentBytes = u32At(bytes, offset);
    s->recordCount = u32At(bytes, offset + 4);
    s->nextSegmentOffset = u32At(bytes, offset + 8);
    s->layer = FlatLayerInfo::fromBytes(bytes.mid(offset + 12, 80));

    // Computed in 64 bits so that a huge count cannot wrap: 613566757 records would come out as
    // 123 bytes in 32 bits and could match a small segment.
    const quint64 expectedBytes = 120ull + 7ull * s->recordCount;
    if (s->segmentBytes != expectedBytes)
        return fail(offset, QStringLiteral("segmentBytes %1 is not 120 + 7 x recordCount %2")
                                .arg(s->segmentBytes).arg(s->recordCount));
    if (static_cast<quint64>(offset) + s->segmentBytes > static_cast<quint64>(bytes.size()))
        return fail(offset, QStringLiteral("segment of %1 bytes runs past the end of the piece")
                                .arg(s->segmentBytes));
    // With a first segment of 127 bytes at offset 80, the next header must be at 207; the last
    // segment must say 0.
    const quint32 expectedNext = last ? 0u : static_cast<quint32>(offset) + s->segmentBytes;
    if (s->nextSegmentOffset != expectedNext)
        return fail(offset + 8, QStringLiteral("nextSegmentOffset %1, expected %2")
                                    .arg(s->nextSegmentOffset).arg(expectedNext));
    if (!checkZero(bytes, offset + 12 + 76, 4, QStringLiteral("reserved field of the layer block")))
        return false;
    if (!checkZero(bytes, offset + 92, 28, QStringLiteral("reserved byte of the segment header")))
        return false;

    int pos = offset + kSegmentHeaderBytes;
    // The records lie within the piece: the segment's size was checked above.
    // Each is written in place into the records sized for all of them (a
    // piece of a few thousand records is read at every send); a record that
    // fails leaves the ones before it.
    const char* data = bytes.constData();
    // Has to follow the size checks, because recordCount comes from the data and only they bound
    // this allocation by the piece's length. A count of 0 is accepted and skips the loop.
    s->records.resize(int(s->recordCount));
    FlatRecordInfo* out = s->records.data();
    for (quint32 i = 0; i < s->recordCount; ++i, pos += kRecordBytes) {
        const FlatRecordInfo record(data + pos, pos);
        const int opcode = record.opcode();
        if (i == 0 && opcode != FlatOpcodeTable::SegmentStart) {
            s->records.resize(int(i));
            return fail(pos, QStringLiteral("first record is %1, not SegmentStart").arg(record.name()));
        }
        // Must precede the shape lookup: an unknown opcode has ShapeNone and would be reported for
        // its parameter bytes instead.
        if (!FlatOpcodeTable::isKnown(opcode)) {
            s->records.resize(int(i));
            return fail(pos, QStringLiteral("unknown opcode %1").arg(opcode));
        }
        const UnusedBytes u = unusedBytes(FlatOpcodeTable::shape(opcode));
        for (int k = 0; k < u.count; ++k) {
            // The message is made only for a byte that is not zero.
            if (data[pos + u.first + k] != 0) {
                // Cuts off this record and the unfilled ones after it; record is a local object
                // and stays usable for the message.
                s->records.resize(int(i));
                // Scans the same bytes again just to record the error at the exact offset; its
                // result is already known to be false.
                checkZero(bytes, pos + u.first, u.count,
                          QStringLiteral("unused parameter byte of %1").arg(record.name()));
                return false;
            }
        }
        out[i] = record;
    }
    return true;
}

QString FlatPieceReader::dump() const
{
    QString out;
    QTextStream ts(&out);
    const FlatPieceInfo& p = m_piece;
    ts << "piece: totalBytes=" << p.totalBytes << " totalBytesCheck=" << p.totalBytesCheck
       << " segmentCount=" << p.segmentCount << " firstSegmentOffset=" << p.firstSegmentOffset
       << " multiPiece=" << p.multiPiece << " piecePosition=" << p.piecePosition
       << " bufferIndex=" << p.bufferIndex << " continuesPath=" << p.continuesPath << "\n";
    for (int i = 0; i < p.segments.size(); ++i) {
        const FlatSegmentInfo& s = p.segments.at(i);
        ts << "segment " << i << " @" << s.offset << ": segmentBytes=" << s.segmentBytes
           << " recordCount=" << s.recordCount << " nextSegmentOffset=" << s.nextSegmentOffset << "\n";
        ts << "  layer: " << s.layer.toText() << "\n";
        for (const FlatRecordInfo& r : s.records) {
            ts << "  @" << r.offset() << " " << r.name();
            const QString values = r.valuesText();
            if (!values.isEmpty())
                ts << " " << values;
            ts << "\n";
        }
    }
    if (m_error.isError())
        ts << "error " << m_error.toString() << "\n";
    return out;
}

} // namespace Sim
} // namespace Laser
