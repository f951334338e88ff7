#pragma once
// Hand-built pieces of flat print data for the reader and board tests: the
// bytes are put together here field by field, independently of any writer.
#include <QByteArray>
#include <QList>
#include <QtEndian>
#include <cstring>

namespace SimTest {

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

inline QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(v, b.data());
    return b;
}

inline quint32 floatBits(float f)
{
    quint32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

//! Record of shape XY (coordinates in dots).
inline QByteArray xy(int opcode, qint16 x, qint16 y, quint16 w = 0)
{
    return QByteArray(1, char(opcode)) + le16(quint16(x)) + le16(quint16(y)) + le16(w);
}

//! Record with a 32-bit value at offset 1.
inline QByteArray v32(int opcode, quint32 value)
{
    return QByteArray(1, char(opcode)) + le32(value) + QByteArray(2, '\0');
}

inline QByteArray f32(int opcode, float value)
{
    return v32(opcode, floatBits(value));
}

//! Record without parameters.
inline QByteArray bare(int opcode)
{
    return QByteArray(1, char(opcode)) + QByteArray(6, '\0');
}

inline QByteArray jumpTo(qint16 x, qint16 y) { return xy(1, x, y); }
inline QByteArray markTo(qint16 x, qint16 y) { return xy(2, x, y); }
inline QByteArray corner() { return bare(3); }
inline QByteArray markPoint(qint16 x, qint16 y) { return xy(4, x, y); }
inline QByteArray dotTo(qint16 x, qint16 y) { return xy(21, x, y); }
inline QByteArray setMarkingSpeed(qint32 mmPerS) { return v32(130, quint32(mmPerS)); }
inline QByteArray setFrequency(qint32 hz) { return v32(131, quint32(hz)); }
inline QByteArray setPower(float percent) { return f32(132, percent); }
inline QByteArray setPulseWidth(float ns) { return f32(133, ns); }
inline QByteArray delay(quint32 us) { return v32(141, us); }
inline QByteArray segmentStart() { return bare(146); }

//! Layer block values the tests vary; the rest stay 0.
struct Layer
{
    qint32 markingCount = 1;
    qint32 markingSpeedMmS = 1000;   //!< mm/s
    float powerPercent = 50.0f;      //!< %
    qint32 frequencyHz = 20000;      //!< kHz x 1000
    qint32 jumpSpeedMmS = 4000;      //!< mm/s
    qint32 openLightUs = 0;          //!< us
    qint32 closeLightUs = 0;         //!< us
    qint32 endUs = 0;                //!< us
    qint32 cornerUs = 0;             //!< us
    qint32 jumpLatencyUs = 0;        //!< us
    qint32 dotDiameterUm = 0;        //!< mm x 1000
};

inline QByteArray layerBlock(const Layer& l = Layer())
{
    QByteArray b(80, '\0');
    auto put = [&b](int offset, quint32 v) { qToLittleEndian<quint32>(v, b.data() + offset); };
    put(0, quint32(l.markingCount));
    put(4, quint32(l.markingSpeedMmS));
    put(8, floatBits(l.powerPercent));
    put(12, quint32(l.frequencyHz));
    put(20, quint32(l.openLightUs));
    put(24, quint32(l.closeLightUs));
    put(28, quint32(l.endUs));
    put(32, quint32(l.cornerUs));
    put(40, quint32(l.jumpSpeedMmS));
    put(44, quint32(l.jumpLatencyUs));
    put(60, quint32(l.dotDiameterUm));
    return b;
}

struct Segment
{
    QList<QByteArray> records;   //!< without SegmentStart: the builder puts it first
    Layer layer;
};

struct PieceFlags
{
    quint32 multiPiece = 0;
    quint32 piecePosition = 0;
    quint32 continuesPath = 0;
};

//! A piece laid out as the board expects it: header, then each segment's
//! header and records, with the chain of next-segment offsets.
inline QByteArray piece(const QList<Segment>& segments, const PieceFlags& flags = PieceFlags())
{
    QList<QByteArray> bodies;
    quint32 total = 80;
    for (const Segment& s : segments) {
        QByteArray records;
        quint32 count = 0;
        if (!s.records.isEmpty()) {
            records = segmentStart();
            count = 1;
        }
        for (const QByteArray& r : s.records) {
            records += r;
            ++count;
        }
        QByteArray header = le32(120 + 7 * count) + le32(count) + le32(0) + layerBlock(s.layer)
                          + QByteArray(28, '\0');
        bodies.append(header + records);
        total += quint32(header.size() + records.size());
    }
    QByteArray out = le32(total) + le32(~total) + le32(quint32(segments.size())) + le32(80)
                   + le32(flags.multiPiece) + le32(flags.piecePosition) + le32(0)
                   + le32(flags.continuesPath) + QByteArray(48, '\0');
    for (int i = 0; i < bodies.size(); ++i) {
        QByteArray body = bodies.at(i);
        if (i + 1 < bodies.size())
            qToLittleEndian<quint32>(quint32(body.size() + out.size()), body.data() + 8);
        out += body;
    }
    return out;
}

//! One segment with the given records and a default layer.
inline QByteArray singleSegmentPiece(const QList<QByteArray>& records, const PieceFlags& flags = PieceFlags())
{
    return piece({Segment{records, Layer()}}, flags);
}

//! The one-line piece: a line from (100, -200) to (300, -200) and its closing jump.
inline QByteArray oneLinePiece()
{
    return singleSegmentPiece({jumpTo(100, -200), markTo(300, -200), jumpTo(300, -200)});
}

//! Two segments of 3 and 5 records (SegmentStart included): 376 bytes.
inline QByteArray twoSegmentPiece()
{
    return piece({Segment{{jumpTo(0, 0), markTo(1000, 0)}, Layer()},
                  Segment{{jumpTo(0, 0), corner(), setPower(37.5f), markTo(0, 1000)}, Layer()}});
}

//! A closed square of side 2 x half (dots) around the origin.
inline QByteArray squarePiece(qint16 half, const Layer& layer = Layer())
{
    return piece({Segment{{jumpTo(-half, -half), markTo(half, -half), markTo(half, half),
                           markTo(-half, half), markTo(-half, -half), jumpTo(-half, -half)},
                          layer}});
}

} // namespace SimTest
