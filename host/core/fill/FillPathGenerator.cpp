#include "core/fill/FillPathGenerator.h"

#include "core/fill/FillHandleInterface.h"
#include "core/fill/HatchScanner.h"

#include <polyclipping/clipper.hpp>

#include <QRectF>

#include <algorithm>
#include <cmath>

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

}  // namespace

FillPathGenerator::FillPathGenerator(FillHandleInterface* handler)
    : m_handler(handler)
{
}

void FillPathGenerator::fill(const QList<QPolygonF>& polygons)
{
    fill(polygons.toVector());
}

void FillPathGenerator::fill(const QVector<QPolygonF>& polygons)
{
    if (!m_handler)
        return;
    const double spacing = m_data.spacing();
    if (!(spacing > 0.0) || !std::isfinite(spacing))
        return;
    QVector<Contour> contours = cleanPolygons(polygons);
    if (contours.isEmpty())
        return;
    const double edgeOffset = std::isfinite(m_data.edgeOffset()) ? m_data.edgeOffset() : 0.0;
    const int loopType = m_data.loopType();

    // Clipper throws on coordinates out of its range; nothing may leave here.
    try {
        if (loopType == FillData::ContourRings) {
            const double extent = maxAbsCoordinate(contours) + std::fabs(edgeOffset) + spacing;
            const double scale = kClipperExtent / extent;
            const QRectF bounds = boundsOf(contours);
            const double size = std::max(bounds.width(), bounds.height()) + 2.0 * std::max(0.0, -edgeOffset);
            if (size / spacing > kMaxLines)
                return;
            ClipperLib::Paths rings = unionEvenOdd(toPaths(contours, scale));
            // Ring k lies half a spacing plus k spacings inside the inset
            // outline. Each ring is the previous one moved in by one spacing:
            // rings lose detail as they shrink, so later steps get cheaper
            // than offsetting the full outline again.
            for (int k = 0; k <= kMaxLines; ++k) {
                const double step = k == 0 ? edgeOffset + 0.5 * spacing : spacing;
                // Round joins only appear at concave corners when shrinking;
                // their chords stay within 1 % of the spacing.
                ClipperLib::ClipperOffset offset(2.0, std::max(0.25, 0.01 * spacing * scale));
                offset.AddPaths(rings, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
                ClipperLib::Paths next;
                offset.Execute(next, -step * scale);
                ClipperLib::CleanPolygons(next, 1.415);
                rings.swap(next);
                if (rings.empty())
                    break;
                for (const ClipperLib::Path& ring : rings) {
                    if (ring.size() < 3)
                        continue;
                    if (!emitPath(toContour(ring, scale), true))
                        return;
                }
            }
            return;
        }

        // Into the scan frame, where the hatch lines run along +x.
        double s = 0.0, c = 1.0;
        sinCosDegrees(m_data.rotateAngle(), &s, &c);
        for (Contour& contour : contours)
            for (QPointF& p : contour)
                p = QPointF(p.x() * c + p.y() * s, -p.x() * s + p.y() * c);

        QVector<Island> groups;
        if (loopType == FillData::SeparateIslands || edgeOffset != 0.0) {
            const double extent = maxAbsCoordinate(contours) + std::fabs(edgeOffset);
            const double scale = kClipperExtent / extent;
            ClipperLib::Paths paths = unionEvenOdd(toPaths(contours, scale));
            if (edgeOffset != 0.0) {
                ClipperLib::ClipperOffset offset(2.0, std::max(0.25, 0.01 * spacing * scale));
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
            if (loopType == FillData::SeparateIslands) {
                // Bottom to top in the scan frame, then left to right.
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
        } else {
            groups.append(contours);
        }

        // One grid of lines for all groups, centred on their common bounds.
        QVector<Contour> everything;
        for (const Island& g : groups)
            everything += g;
        if (everything.isEmpty())
            return;
        const QRectF bounds = boundsOf(everything);
        const double height = bounds.height();
        if (height / spacing > kMaxLines)
            return;
        // A height a hair below a whole number of spacings (Clipper's integer
        // grid, rotated vertices) still gets its last line.
        const int lines = std::max(1, static_cast<int>(std::floor(height / spacing + 1e-6)));
        const double firstY = bounds.top() + (height - (lines - 1) * spacing) * 0.5;
        const bool alternate = loopType == FillData::Alternating
            || loopType == FillData::SeparateIslands;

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
                        return;
                }
                if (alternate)
                    reversed = !reversed;
            }
        }
    } catch (...) {
        // Out-of-range geometry: the rest of this fill is dropped.
    }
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
