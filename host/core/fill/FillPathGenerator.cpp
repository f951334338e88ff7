#include "core/fill/FillPathGenerator.h"

#include "core/ConsoleSingleton.h"
#include "core/fill/FillHandleInterface.h"
#include "core/fill/FillWorkers.h"
#include "core/fill/HatchScanner.h"
#include "core/fill/RingGeometry.h"
#include "core/fill/RingSteps.h"

#include <polyclipping/clipper.hpp>

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <exception>

namespace Fill {

namespace {

using Contour = QVector<QPointF>;
using Island = QVector<Contour>;

// Largest integer coordinate handed to Clipper; below its fast 64-bit range.
constexpr double kClipperExtent = 1.0e9;

// Sine and cosine of an angle in degrees, exact at multiples of 90 so that
// axis-parallel hatches have exactly axis-parallel end points.
void sinCosDegrees(double degrees, double* s, double* c)
{
    const double a = FillData::formatRotateAngle(degrees);
    if (a == 0.0) {
        *s = 0.0; *c = 1.0;
    } else if (a == 90.0) {
        *s = 1.0; *c = 0.0;
    } else if (a == 180.0) {
        *s = 0.0; *c = -1.0;
    } else if (a == 270.0) {
        *s = -1.0; *c = 0.0;
    } else {
        const double r = a * M_PI / 180.0;
        *s = std::sin(r);
        *c = std::cos(r);
    }
}

// True when every point lies on one line (within rounding): no area at all.
// The signed area is no test: a self-crossing bow tie has area 0 but fills.
bool isCollinear(const Contour& c)
{
    const QPointF& origin = c.first();
    QPointF far = origin;
    double farDist2 = 0.0;
    for (const QPointF& p : c) {
        const QPointF d = p - origin;
        const double dist2 = QPointF::dotProduct(d, d);
        if (dist2 > farDist2) {
            farDist2 = dist2;
            far = p;
        }
    }
    if (farDist2 == 0.0)
        return true;
    const QPointF axis = far - origin;
    const double axisLength = std::sqrt(farDist2);
    for (const QPointF& p : c) {
        const QPointF d = p - origin;
        const double offAxis = std::fabs(axis.x() * d.y() - axis.y() * d.x()) / axisLength;
        if (offAxis > 1e-12 * axisLength)
            return false;
    }
    return true;
}

QRectF boundsOf(const QVector<Contour>& contours)
{
    bool first = true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const Contour& c : contours) {
        for (const QPointF& p : c) {
            if (first) {
                x0 = x1 = p.x();
                y0 = y1 = p.y();
                first = false;
            }
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
    }
    return first ? QRectF() : QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Closed contours without repeated points, non-finite points or zero area.
QVector<Contour> cleanPolygons(const QVector<QPolygonF>& polygons)
{
    QVector<Contour> out;
    out.reserve(polygons.size());
    for (const QPolygonF& poly : polygons) {
        Contour c;
        c.reserve(poly.size());
        bool finite = true;
        for (const QPointF& p : poly) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
                finite = false;
                break;
            }
            if (c.isEmpty() || c.last() != p)
                c.append(p);
        }
        if (!finite)
            continue;
        while (c.size() > 1 && c.first() == c.last())
            c.removeLast();
        if (c.size() < 3)
            continue;
        if (isCollinear(c))
            continue;
        out.append(c);
    }
    return out;
}

double maxAbsCoordinate(const QVector<Contour>& contours)
{
    double m = 0.0;
    for (const Contour& c : contours)
        for (const QPointF& p : c)
            m = std::max({m, std::fabs(p.x()), std::fabs(p.y())});
    return m;
}

ClipperLib::Paths toPaths(const QVector<Contour>& contours, double scale)
{
    ClipperLib::Paths paths;
    paths.reserve(contours.size());
    for (const Contour& c : contours) {
        ClipperLib::Path path;
        path.reserve(c.size());
        for (const QPointF& p : c)
            path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x() * scale)),
                              static_cast<ClipperLib::cInt>(std::llround(p.y() * scale)));
        paths.push_back(std::move(path));
    }
    return paths;
}

Contour toContour(const ClipperLib::Path& path, double scale)
{
    Contour c;
    c.reserve(static_cast<int>(path.size()));
    for (const ClipperLib::IntPoint& p : path)
        c.append(QPointF(static_cast<double>(p.X) / scale, static_cast<double>(p.Y) / scale));
    return c;
}

ClipperLib::Paths unionEvenOdd(const ClipperLib::Paths& paths)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return out;
}

// Outline plus its direct holes for every outer node below node.
void collectIslands(const ClipperLib::PolyNode* node, double scale, QVector<Island>* islands)
{
    for (const ClipperLib::PolyNode* child : node->Childs) {
        if (child->IsHole())
            continue;
        Island island;
        island.append(toContour(child->Contour, scale));
        for (const ClipperLib::PolyNode* hole : child->Childs) {
            island.append(toContour(hole->Contour, scale));
            collectIslands(hole, scale, islands);
        }
        islands->append(island);
    }
}

size_t pointCount(const ClipperLib::Paths& paths)
{
    size_t n = 0;
    for (const ClipperLib::Path& path : paths)
        n += path.size();
    return n;
}

// Reports each closed path of three points or more, back in polygon units;
// false when the handler interrupted the fill.
bool emitRings(FillHandleInterface* handler, const ClipperLib::Paths& rings, double scale)
{
    for (const ClipperLib::Path& ring : rings) {
        if (ring.size() < 3)
            continue;
        if (handler->isFillInterrupted())
            return false;
        const double x0 = static_cast<double>(ring.front().X) / scale;
        const double y0 = static_cast<double>(ring.front().Y) / scale;
        handler->fillMoveTo(x0, y0);
        for (size_t i = 1; i < ring.size(); ++i)
            handler->fillLineTo(static_cast<double>(ring[i].X) / scale, static_cast<double>(ring[i].Y) / scale);
        handler->fillLineTo(x0, y0);
        handler->fillPathEnd();
    }
    return true;
}

// The ring fill on the calling thread: ring k+1 from ring k, then the
// centre piece of step k, then ring k+1 reported. The coarse copy of a ring
// made for one step's centre piece serves the next step as well.
bool ringsOnThisThread(FillHandleInterface* handler, ClipperLib::Paths rings,
                       const RingGeometry::Lengths& lengths)
{
    ClipperLib::Paths coarse;
    bool haveCoarse = false;
    for (int k = 0; k <= FillPathGenerator::kMaxLines; ++k) {
        ClipperLib::Paths next = RingGeometry::insetPaths(rings, RingGeometry::stepDepth(lengths, k),
                                                          lengths.arcTolerance);
        if (!haveCoarse)
            coarse = RingGeometry::coarseCopy(rings, lengths);
        ClipperLib::Paths centre = RingGeometry::halfRing(coarse, lengths, k);
        haveCoarse = false;
        if (!centre.empty() && !next.empty()) {
            coarse = RingGeometry::coarseCopy(next, lengths);
            haveCoarse = true;
            centre = RingGeometry::centreRest(centre, RingGeometry::coveredBy(coarse, lengths, k), lengths);
        }
        if (!emitRings(handler, centre, lengths.scale))
            return false;
        rings.swap(next);
        if (rings.empty())
            break;
        if (!emitRings(handler, rings, lengths.scale))
            return false;
    }
    return true;
}

// The same paths in the same order, the centre pieces made on workers
// beside the ring chain.
bool ringsOnThreads(FillHandleInterface* handler, ClipperLib::Paths shape, const RingGeometry::Lengths& lengths,
                    int threads)
{
    RingSteps steps(std::move(shape), lengths, threads, FillPathGenerator::kMaxLines);
    while (const ClipperLib::Paths* paths = steps.next()) {
        if (!emitRings(handler, *paths, lengths.scale))
            return false;
    }
    return true;
}

}  // namespace

FillPathGenerator::FillPathGenerator(FillHandleInterface* handler)
    : m_handler(handler)
    , m_threads(FillWorkers::defaultThreads())
{
}

void FillPathGenerator::setThreads(int threads, int minPoints)
{
    m_threads = std::clamp(threads, 1, FillWorkers::kMaxThreads);
    m_parallelMinPoints = std::max(0, minPoints);
}

bool FillPathGenerator::fill(const QList<QPolygonF>& polygons)
{
    return fill(polygons.toVector());
}

bool FillPathGenerator::fill(const QVector<QPolygonF>& polygons)
{
    m_error.clear();
    if (!m_handler)
        return true;
    const double spacing = m_data.spacing();
    if (!(spacing > 0.0) || !std::isfinite(spacing))
        return fail(QStringLiteral("spacing %1 is not a positive length").arg(spacing));
    QVector<Contour> contours = cleanPolygons(polygons);
    if (contours.isEmpty())
        return true;
    const double edgeOffset = std::isfinite(m_data.edgeOffset()) ? m_data.edgeOffset() : 0.0;

    // Clipper throws on coordinates out of its range; nothing may leave here.
    try {
        if (m_data.loopType() == FillData::ContourRings) {
            fillRings(contours, edgeOffset);
            return m_error.isEmpty();
        }
        // Into the scan frame, where the hatch lines run along +x.
        double s = 0.0, c = 1.0;
        sinCosDegrees(m_data.rotateAngle(), &s, &c);
        for (Contour& contour : contours)
            for (QPointF& p : contour)
                p = QPointF(p.x() * c + p.y() * s, -p.x() * s + p.y() * c);
        hatchLines(hatchGroups(contours, edgeOffset), s, c);
    } catch (const std::exception& e) {
        return fail(QStringLiteral("geometry out of range (%1)").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return fail(QStringLiteral("geometry out of range"));
    }
    return m_error.isEmpty();
}

bool FillPathGenerator::fail(const QString& why)
{
    m_error = why;
    if (m_warnings)
        Core::ConsoleSingleton::instance()->warning("FillPathGenerator::fill:: %s; the rest of this fill is dropped.",
                                                    qPrintable(why));
    return false;
}

// Ring k lies half a spacing plus k spacings inside the inset outline. Each
// ring is the previous one moved in by one spacing: rings lose detail as they
// shrink, so later steps get cheaper than offsetting the full outline again.
// Where the shape ends between two rings, a centre piece half a step in
// closes the band, so no unmarked band is wider than the spacing.
bool FillPathGenerator::fillRings(const QVector<Contour>& contours, double edgeOffset)
{
    const double spacing = m_data.spacing();
    const double extent = maxAbsCoordinate(contours) + std::fabs(edgeOffset) + spacing;
    const double scale = kClipperExtent / extent;
    const QRectF bounds = boundsOf(contours);
    const double size = std::max(bounds.width(), bounds.height()) + 2.0 * std::max(0.0, -edgeOffset);
    if (size / spacing > kMaxLines)
        return fail(QStringLiteral("spacing %1 gives more than %2 rings").arg(spacing).arg(kMaxLines));
    const double arcTolerance = std::max(0.25, 0.01 * spacing * scale);
    const RingGeometry::Lengths lengths{edgeOffset, spacing, scale, spacing * scale, arcTolerance};

    ClipperLib::Paths shape = unionEvenOdd(toPaths(contours, scale));
    if (m_threads > 1 && pointCount(shape) >= static_cast<size_t>(m_parallelMinPoints))
        return ringsOnThreads(m_handler, std::move(shape), lengths, m_threads);
    return ringsOnThisThread(m_handler, std::move(shape), lengths);
}

// The areas hatched one after the other: every island on its own (loop type
// 3, bottom to top across the lines, then along them) or all as one. Loop
// type 3 and an edge offset go through the polygon library.
QVector<FillPathGenerator::Island> FillPathGenerator::hatchGroups(const QVector<Contour>& contours,
                                                                  double edgeOffset) const
{
    const bool separate = m_data.loopType() == FillData::SeparateIslands;
    if (!separate && edgeOffset == 0.0)
        return {contours};
    const double extent = maxAbsCoordinate(contours) + std::fabs(edgeOffset);
    const double scale = kClipperExtent / extent;
    ClipperLib::Paths paths = unionEvenOdd(toPaths(contours, scale));
    if (edgeOffset != 0.0) {
        ClipperLib::ClipperOffset offset(2.0, std::max(0.25, 0.01 * m_data.spacing() * scale));
        offset.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        ClipperLib::Paths inset;
        offset.Execute(inset, -edgeOffset * scale);
        paths.swap(inset);
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    QVector<Island> islands;
    collectIslands(&tree, scale, &islands);
    QVector<Island> groups;
    if (separate) {
        std::vector<std::pair<QRectF, Island>> sorted;
        for (const Island& island : islands)
            sorted.emplace_back(boundsOf(island), island);
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            if (a.first.top() != b.first.top())
                return a.first.top() < b.first.top();
            return a.first.left() < b.first.left();
        });
        for (const auto& entry : sorted)
            groups.append(entry.second);
    } else {
        Island all;
        for (const Island& island : islands)
            all += island;
        groups.append(all);
    }
    return groups;
}

// One grid of lines for all groups, centred on their common bounds, in the
// scan frame; each span goes back to the world through the rotation.
bool FillPathGenerator::hatchLines(const QVector<Island>& groups, double s, double c)
{
    const double spacing = m_data.spacing();
    QVector<Contour> everything;
    for (const Island& g : groups)
        everything += g;
    if (everything.isEmpty())
        return true;
    const QRectF bounds = boundsOf(everything);
    const double height = bounds.height();
    if (height / spacing > kMaxLines)
        return fail(QStringLiteral("spacing %1 gives more than %2 lines").arg(spacing).arg(kMaxLines));
    // A height a hair below a whole number of spacings (Clipper's integer
    // grid, rotated vertices) still gets its last line.
    const int lines = std::max(1, static_cast<int>(std::floor(height / spacing + 1e-6)));
    const double firstY = bounds.top() + (height - (lines - 1) * spacing) * 0.5;
    const bool alternate = m_data.loopType() == FillData::Alternating
        || m_data.loopType() == FillData::SeparateIslands;

    std::vector<HatchScanner::Span> spans;
    for (const Island& group : groups) {
        HatchScanner scanner;
        for (const Contour& contour : group)
            scanner.addContour(contour);
        if (scanner.isEmpty())
            continue;
        scanner.prepare();
        const QRectF gb = scanner.bounds();
        const int kFirst = std::max(0, static_cast<int>(std::floor((gb.top() - firstY) / spacing)));
        const int kLast = std::min(lines - 1, static_cast<int>(std::ceil((gb.bottom() - firstY) / spacing)));
        bool reversed = false;
        for (int k = kFirst; k <= kLast; ++k) {
            const double y = firstY + k * spacing;
            scanner.spansAt(y, &spans);
            if (spans.empty())
                continue;
            const auto toWorld = [&](double x) {
                return QPointF(x * c - y * s, x * s + y * c);
            };
            const int count = static_cast<int>(spans.size());
            for (int i = 0; i < count; ++i) {
                const HatchScanner::Span& span = spans[reversed ? count - 1 - i : i];
                const Contour line = reversed
                    ? Contour{toWorld(span.x1), toWorld(span.x0)}
                    : Contour{toWorld(span.x0), toWorld(span.x1)};
                if (!emitPath(line, false))
                    return false;
            }
            if (alternate)
                reversed = !reversed;
        }
    }
    return true;
}

bool FillPathGenerator::emitPath(const QVector<QPointF>& points, bool closed)
{
    if (points.isEmpty())
        return true;
    if (m_handler->isFillInterrupted())
        return false;
    m_handler->fillMoveTo(points.first().x(), points.first().y());
    for (int i = 1; i < points.size(); ++i)
        m_handler->fillLineTo(points.at(i).x(), points.at(i).y());
    if (closed)
        m_handler->fillLineTo(points.first().x(), points.first().y());
    m_handler->fillPathEnd();
    return true;
}

}  // namespace Fill

