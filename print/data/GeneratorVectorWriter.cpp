/*
 * Turns paths in dots into jump, mark, dot and corner records, and cuts the piece once the point
 * limit is exceeded. A path starts with jumpTo, goes on with marks and is ended by closeMarkPath;
 * between these calls the writer remembers the last jump, the end and direction of the last mark
 * and the current position, from which corners and retraces are worked out. A cut blocks inside
 * flushPiece until the supplier lets the run go on, and this memory survives it, so a path
 * continues in the next piece. The polygon methods choose between marking point by point and the
 * faster batch form.
 */
#include "print/data/GeneratorVectorWriter.h"

#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatOpcode.h"
#include "print/data/FlatRecord.h"
#include "print/data/GeneratorOutput.h"
#include "print/document/PrintDocument.h"

#include "core/CoreFunctions.h"
#include "core/DPIPathHandler.h"
#include "doc/Layer.h"

#include <QLineF>

#include <algorithm>

namespace Print {

namespace {

inline QPoint roundedPoint(double x, double y)
{
    return QPoint(roundCoordinate(x), roundCoordinate(y));
}

} // namespace

// A jump breaks the path: the next mark is measured from here and gets no corner, as there is no
// earlier direction to compare with. The point limit is not looked at, so a cut waits for the next
// mark.
void GeneratorVectorWriter::jumpTo(double x, double y)
{
    if (m_output->isInterrupted())
        return;
    const QPoint p = roundedPoint(x, y);
    m_output->appendXY(FlatOpcode::JumpTo, p);
    m_lastJumpPoint = p;
    m_hasLastMarkMove = false;
}

void GeneratorVectorWriter::markTo(double x, double y)
{
    if (m_output->isInterrupted())
        return;
    markToDots(roundedPoint(x, y));
}

void GeneratorVectorWriter::markToDots(const QPoint& p)
{
    // The move starts where the last mark ended, or at the last jump.
    const QPoint from = m_hasLastMarkMove ? m_lastMarkEnd : m_lastJumpPoint;
    const int dx = p.x() - from.x();
    const int dy = p.y() - from.y();
    // The corner record goes in front of the mark that leaves the corner.
    if (m_hasLastMarkMove && isSharpCorner(m_lastMarkDx, m_lastMarkDy, dx, dy))
        m_output->appendNone(FlatOpcode::Corner);
    m_output->appendXY(FlatOpcode::MarkTo, p);
    m_lastMarkEnd = p;
    m_lastMarkDx = dx;
    m_lastMarkDy = dy;
    m_hasLastMarkMove = true;

    // Dense fills are burnt in by going over each line again.
    if (m_filling && !m_fillingOutline) {
        // Each round goes back and forth once and ends at p again, so the next move still starts
        // in the right place. For a move from A to B, a count of 1 marks A to B, B to A and A to
        // B: three passes.
        for (int i = 0; i < m_fillRetraceCount; ++i) {
            m_output->appendXY(FlatOpcode::JumpTo, p);
            m_output->appendXY(FlatOpcode::MarkTo, from);
            m_output->appendXY(FlatOpcode::JumpTo, from);
            m_output->appendXY(FlatOpcode::MarkTo, p);
        }
    }

    m_currentPosition = p;
    // Looked at after the retraces, so a move and its repeats stay in one piece, which may
    // therefore run over the limit by several records. The flag is set just around the flush,
    // because building the piece reads it to tell the board that the path continues.
    if (m_output->isOverPointLimit() && !m_output->isInterrupted()) {
        m_output->setCutInsidePath(true);
        m_output->flushPiece();
        m_output->setCutInsidePath(false);
    }
}

void GeneratorVectorWriter::dotTo(double x, double y)
{
    if (m_output->isInterrupted())
        return;
    const QPoint p = roundedPoint(x, y);
    m_output->appendXY(FlatOpcode::DotTo, p);
    m_currentPosition = p;
    // Dots are separate from each other, so the cut is not marked as falling inside a path.
    if (!m_output->isInterrupted() && m_output->isOverPointLimit())
        m_output->flushPiece();
}

void GeneratorVectorWriter::closeMarkPath()
{
    if (m_output->isInterrupted())
        return;
    // Jumps to where the path already is, which ends it without moving. The next path begins with
    // its own jumpTo, which sets the point its first move is measured from.
    m_output->appendXY(FlatOpcode::JumpTo, m_currentPosition);
    m_hasLastMarkMove = false;
}

void GeneratorVectorWriter::markPoints(const QVector<QPointF>& points)
{
    for (const QPointF& point : points) {
        m_output->appendXY(FlatOpcode::MarkPoint, roundedPoint(point.x(), point.y()));
        if (m_output->isInterrupted())
            return;
        if (m_output->isOverPointLimit())
            m_output->flushPiece();
    }
}

// Writes the same records as markToDots without retraces, but straight into reserved room and with
// the path memory held in locals. Locals and members must agree again before a flush and at the
// end of each batch.
void GeneratorVectorWriter::markPolyline(const QPointF* points, int count)
{
    FlatPieceBuilder& builder = m_output->builder();
    const quint64 limit = m_output->pointLimit();
    // Points per look at the interruption flag; an interrupted run hands
    // nothing more over, so the records written after it do not matter.
    constexpr int Batch = 256;
    int i = 0;
    while (i < count && !m_output->isInterrupted()) {
        const int end = std::min(count, i + Batch);
        // A corner and a mark per point at most.
        char* const begin = builder.reserveRecords(size_t(2 * (end - i)));
        char* out = begin;
        const quint64 before = m_output->recordsInPiece();
        const QPoint from = m_hasLastMarkMove ? m_lastMarkEnd : m_lastJumpPoint;
        qint32 x0 = from.x();
        qint32 y0 = from.y();
        int lastDx = m_lastMarkDx;
        int lastDy = m_lastMarkDy;
        bool hasLast = m_hasLastMarkMove;
        bool beyond = false;
        bool cut = false;
        while (i < end) {
            const qint32 x = roundCoordinate(points[i].x());
            const qint32 y = roundCoordinate(points[i].y());
            ++i;
            const int dx = x - x0;
            const int dy = y - y0;
            if (hasLast && isSharpCorner(lastDx, lastDy, dx, dy)) {
                writeNoneRecord(out, FlatOpcode::Corner);
                out += FlatRecord::Size;
            }
            beyond |= FlatPieceBuilder::isBeyondField(x, y);
            // The record holds the low 16 bits, so 40000 would be stored as -25536; the field
            // check above therefore looks at the full values.
            writeXYRecord(out, FlatOpcode::MarkTo, short(quint16(quint32(x))), short(quint16(quint32(y))), 0);
            out += FlatRecord::Size;
            x0 = x;
            y0 = y;
            lastDx = dx;
            lastDy = dy;
            hasLast = true;
            // The same test as isOverPointLimit, with the uncommitted records counted in. With
            // limit 100 and 99 records before, the first mark makes 100 and passes, the second
            // makes 101 and cuts; the remaining points go into the next piece.
            if (before + quint64((out - begin) / FlatRecord::Size) > limit) {
                cut = true;
                break;
            }
        }
        // Has to come before the flush, which closes the segment with the records committed so
        // far.
        builder.commitRecords(quint32((out - begin) / FlatRecord::Size), beyond);
        if (out != begin) {
            m_lastMarkEnd = QPoint(x0, y0);
            m_currentPosition = m_lastMarkEnd;
            m_lastMarkDx = lastDx;
            m_lastMarkDy = lastDy;
            m_hasLastMarkMove = true;
        }
        if (cut && !m_output->isInterrupted()) {
            m_output->setCutInsidePath(true);
            m_output->flushPiece();
            m_output->setCutInsidePath(false);
        }
    }
}

void GeneratorVectorWriter::printPlainPolygon(const QPolygonF& polygon)
{
    // The polygon must have at least one point, as the first is read without a check.
    const QPointF* points = polygon.constData();
    jumpTo(points[0].x(), points[0].y());
    // The batch form knows no retraces, so fills that need them go point by point.
    if (m_filling && !m_fillingOutline && m_fillRetraceCount > 0) {
        for (int i = 1, n = polygon.size(); i < n; ++i) {
            if (m_output->isInterrupted())
                break;
            markToDots(roundedPoint(points[i].x(), points[i].y()));
        }
    } else {
        markPolyline(points + 1, polygon.size() - 1);
    }
    closeMarkPath();
}

// Marks a polygon with a power ramp at its start and another before its end. The layer and the
// document must be set, as both are used without a check.
void GeneratorVectorWriter::printSlowPowerPolygon(const QPolygonF& polygon)
{
    const Core::DPIPathHandler* dpi = m_output->document()->dpiPathHandler();
    const Doc::Layer* layer = m_output->currentLayer();
    const Laser::SlowPowerCtrlData spc = layer->slowPowerCtrlData();
    double rise = dpi->mapToDot(spc.slowPowerRiseDist());  // dots
    double fall = dpi->mapToDot(spc.slowPowerFallDist());  // dots
    const double both = rise + fall;                       // dots
    if (Core::isDoubleEqual(rise, 0.0) && Core::isDoubleEqual(fall, 0.0)) {
        printPlainPolygon(polygon);
        return;
    }

    // Ramps longer than the path share it in proportion.
    double length = 0.0; // dots
    // Stops as soon as the ramps fit, so length is the full path length only when they do not.
    for (int i = 1; i < polygon.size() && length < both; ++i)
        length += QLineF(polygon.at(i - 1), polygon.at(i)).length();
    // With a rise of 300, a fall of 100 and a path of 200, the rise becomes 150 and the fall 50.
    if (both > length) {
        rise = rise / both * length;
        fall = fall / both * length;
    }

    // Ramp durations: physical length over the marking speed, in board units.
    const Laser::MarkParams params = layer->markParams();
    const auto rampTime = [&](double dots) {
        // A physical length of 2 at speed 1000 gives 2000.
        return truncateToInt32(dpi->mapToPhysical(dots) * 1000.0 * 1000.0 / params.markingSpeed());
    };
    const qint32 riseTime = rampTime(rise);
    qint32 fallTime = 0;
    int fallIndex = -1;
    if (fall > 0.001) {
        // Taken before the search, which reduces fall to the part that lies in the segment found.
        fallTime = rampTime(fall);
        // Walks back from the end to the segment in which the fall begins. With segments 100, 30
        // and 20 and a fall of 40, the last one uses up 20, and the remaining 20 fit into the one
        // of 30, so fallIndex is 1. An index of -1 matches no move below.
        for (int i = polygon.size() - 1; i >= 1; --i) {
            const double segment = QLineF(polygon.at(i - 1), polygon.at(i)).length();
            if (segment > fall) {
                fallIndex = i - 1;
                break;
            }
            fall -= segment;
        }
    }

    jumpTo(polygon.first().x(), polygon.first().y());
    // appendRecord does not look at the interruption itself, unlike jumpTo and markTo.
    if (riseTime > 0 && !m_output->isInterrupted()) {
        m_output->appendRecord(makePowerRampRecord(
            static_cast<unsigned char>(truncateToInt32(params.power()) & 0xFF), quint32(riseTime)));
    }
    for (int i = 1; i < polygon.size(); ++i) {
        const QPointF& p = polygon.at(i);
        if (i - 1 == fallIndex) {
            const QLineF segment(polygon.at(i - 1), p);
            // The segment is longer than fall, so the division is not by zero and the split point
            // lies on the segment. The extra mark ends there, so that the ramp record takes effect
            // from that point on.
            const QPointF start = p - (p - polygon.at(i - 1)) * (fall / segment.length());
            markTo(start.x(), start.y());
            if (!m_output->isInterrupted())
                m_output->appendRecord(makePowerRampRecord(0, quint32(std::max(fallTime, 0))));
        }
        markTo(p.x(), p.y());
    }
    closeMarkPath();
}

// Marks the polygon over and over. A closed one goes on marking from pass to pass, while an open
// one jumps back to its first point.
void GeneratorVectorWriter::printPolygonLoop(const QPolygonF& polygon)
{
    if (polygon.size() < 2)
        return;
    const bool closed = Core::isPointEqual(polygon.first(), polygon.last());
    bool firstPass = true;
    // Ends only through interruption; the point limit streams it piece by piece.
    while (!m_output->isInterrupted()) {
        if (closed && !firstPass)
            markTo(polygon.first().x(), polygon.first().y());
        else
            jumpTo(polygon.first().x(), polygon.first().y());
        // After an interruption the remaining markTo calls return at once, so the pass runs out
        // quickly and the outer loop ends.
        for (int i = 1; i < polygon.size(); ++i)
            markTo(polygon.at(i).x(), polygon.at(i).y());
        firstPass = false;
    }
}

} // namespace Print
