#pragma once
// Decodes a piece of flat print data and checks every rule of its layout:
// totalBytes and its complement, firstSegmentOffset, the chain of
// nextSegmentOffset, segmentBytes = 120 + 7 x recordCount, SegmentStart first
// in every non-empty segment, known opcodes and zero reserved and unused
// bytes. Like a stream decoder it keeps the first error; what was decoded
// before the error stays readable. Stateless apart from its result; any
// thread may use its own instance.
#include "laser/LaserExport.h"
#include "laser/sim/FlatPieceInfo.h"
#include "laser/sim/FlatReadError.h"

#include <QByteArray>
#include <QString>

namespace Laser {
namespace Sim {

class VXLASER_EXPORT FlatPieceReader
{
public:
    static constexpr int kPieceHeaderBytes = 80;
    static constexpr int kSegmentHeaderBytes = 120;
    static constexpr int kRecordBytes = 7;

    FlatPieceReader() = default;
    //! Reads bytes at once (see read()).
    explicit FlatPieceReader(const QByteArray& bytes);

    //! Decodes and checks bytes; false at the first broken rule (see error()).
    bool read(const QByteArray& bytes);

    bool isValid() const { return !m_error.isError(); }
    const FlatPieceInfo& piece() const { return m_piece; }
    const FlatReadError& error() const { return m_error; }

    //! Readable listing: header fields, each segment with its layer
    //! parameters, each record with its decoded values, then the error if any.
    QString dump() const;

private:
    bool fail(int offset, const QString& message);
    bool readHeader(const QByteArray& bytes);
    bool readSegment(const QByteArray& bytes, int offset, bool last, FlatSegmentInfo* segment);
    bool checkZero(const QByteArray& bytes, int from, int count, const QString& what);

    FlatPieceInfo m_piece;
    FlatReadError m_error;
};

} // namespace Sim
} // namespace Laser
