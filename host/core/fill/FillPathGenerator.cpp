#include "core/fill/FillPathGenerator.h"

#include "core/ConsoleSingleton.h"
#include "core/fill/FillHandleInterface.h"
#include "core/fill/HatchScanner.h"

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
// Centre pieces of a ring fill narrower than this share of the spacing, or
// smaller than its square, are rounding noise of the offsets.
constexpr double kCentreMargin = 0.02;
constexpr double kCentreMinArea = 0.0025;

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

QVector<Contour> toContours(const ClipperLib::Paths& paths, double scale)
{
    QVector<Contour> out;
    out.reserve(static_cast<int>(paths.size()));
    for (const ClipperLib::Path& path : paths)
        out.append(toContour(path, scale));
    return out;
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

// The shape moved inward by depth (Clipper units); round joins whose chords
// stay within 1 % of the spacing.
ClipperLib::Paths insetPaths(const ClipperLib::Paths& paths, double depth, double arcTolerance)
{
    ClipperLib::ClipperOffset offset(2.0, arcTolerance);
    offset.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    offset.Execute(out, -depth);
    ClipperLib::CleanPolygons(out, 1.415);
    return out;
}

// A copy of the closed paths within tolerance of them (Douglas-Peucker on
// each path, split at its first and its farthest point), so the error does
// not add up as it does when points are dropped one after the other.
ClipperLib::Paths coarsePaths(const ClipperLib::Paths& paths, double tolerance)
{
    ClipperLib::Paths out;
    out.reserve(paths.size());
    for (const ClipperLib::Path& path : paths) {
        const size_t n = path.size();
        if (n < 8) {
            out.push_back(path);
            continue;
        }
        std::vector<bool> keep(n + 1, false);
        auto at = [&](size_t i) { return path[i % n]; };
        size_t far = 0;
        double farDist = -1.0;
        for (size_t i = 1; i < n; ++i) {
            const double dx = double(path[i].X - path[0].X), dy = double(path[i].Y - path[0].Y);
            if (dx * dx + dy * dy > farDist) {
                farDist = dx * dx + dy * dy;
                far = i;
            }
        }
        keep[0] = keep[far] = keep[n] = true;
        std::vector<std::pair<size_t, size_t>> stack = {{0, far}, {far, n}};
        while (!stack.empty()) {
            const auto [a, b] = stack.back();
            stack.pop_back();
            const double ax = double(at(a).X), ay = double(at(a).Y);
            const double dx = double(at(b).X) - ax, dy = double(at(b).Y) - ay;
            const double length = std::sqrt(dx * dx + dy * dy);
            size_t worst = a;
            double worstDist = tolerance;
            for (size_t i = a + 1; i < b; ++i) {
                const double px = double(at(i).X) - ax, py = double(at(i).Y) - ay;
                const double d = length > 0.0 ? std::fabs(dx * py - dy * px) / length : std::sqrt(px * px + py * py);
                if (d > worstDist) {
                    worstDist = d;
                    worst = i;
                }
            }
            if (worst != a) {
                keep[worst] = true;
                stack.emplace_back(a, worst);
                stack.emplace_back(worst, b);
            }
        }
        ClipperLib::Path kept;
        for (size_t i = 0; i < n; ++i)
            if (keep[i])
                kept.push_back(path[i]);
        out.push_back(std::move(kept));
    }
    return out;
}

// The shape moved outward by distance (Clipper units), corners kept sharp.
ClipperLib::Paths grownPaths(const ClipperLib::Paths& paths, double distance)
{
    ClipperLib::ClipperOffset grow(1000.0);
    grow.AddPaths(paths, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    grow.Execute(out, distance);
    return out;
}

// Where a ring step of `step` units leaves the shape behind (it vanishes
// between one ring and the next), the ring half a step in: without it the
// band between the last ring's opposite sides would be up to two spacings
// wide. `half` is `from` moved in by halfDepth, `next` the following ring.
// Moving `next` back out with mitred joins gives `half` again wherever the
// shape goes on, so what remains is the part of `half` with no further
// ring. Coarse copies (within a small share of the spacing) are enough for
// that and far cheaper than rings with thousands of round-join points.
ClipperLib::Paths centrePieces(const ClipperLib::Paths& from, double halfDepth, const ClipperLib::Paths& next,
                               double step, double spacing, double arcTolerance)
{
    const double coarse = 0.25 * kCentreMargin * spacing;
    const ClipperLib::Paths half = insetPaths(coarsePaths(from, coarse), halfDepth, arcTolerance);
    if (half.empty() || next.empty())
        return half;
    const ClipperLib::Paths covered = grownPaths(coarsePaths(next, coarse), 0.5 * step + kCentreMargin * spacing);
    ClipperLib::Clipper clipper;
    clipper.AddPaths(half, ClipperLib::ptSubject, true);
    clipper.AddPaths(covered, ClipperLib::ptClip, true);
    ClipperLib::Paths rest;
    clipper.Execute(ClipperLib::ctDifference, rest, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    const double minArea = kCentreMinArea * spacing * spacing;
    rest.erase(std::remove_if(rest.begin(), rest.end(),
                              [&](const ClipperLib::Path& p) { return std::fabs(ClipperLib::Area(p)) < minArea; }),
               rest.end());
    return rest;
}

}  // namespace

FillPathGenerator::FillPathGenerator(FillHandleInterface* handler)
    : m_handler(handler)
{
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
    const double spacingUnits = spacing * scale;

    const ClipperLib::Paths shape = unionEvenOdd(toPaths(contours, scale));
    ClipperLib::Paths rings = shape;
    for (int k = 0; k <= kMaxLines; ++k) {
        const double depth = k == 0 ? edgeOffset + 0.5 * spacing : spacing;
        ClipperLib::Paths next = insetPaths(rings, depth * scale, arcTolerance);
        // The first step starts at the edge offset; its half step lies a
        // quarter spacing inside it.
        const ClipperLib::Paths centre = k == 0
            ? centrePieces(shape, (edgeOffset + 0.25 * spacing) * scale, next, 0.5 * spacingUnits, spacingUnits,
                           arcTolerance)
            : centrePieces(rings, 0.5 * spacingUnits, next, spacingUnits, spacingUnits, arcTolerance);
        if (!emitRings(toContours(centre, scale)))
            return false;
        rings.swap(next);
        if (rings.empty())
            break;
        if (!emitRings(toContours(rings, scale)))
            return false;
    }
    return true;
}

bool FillPathGenerator::emitRings(const QVector<Contour>& rings)
{
    for (const Contour& ring : rings) {
        if (ring.size() >= 3 && !emitPath(ring, true))
            return false;
    }
    return true;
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

