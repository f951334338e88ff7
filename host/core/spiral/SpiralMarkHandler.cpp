/*
 * Turns each polyline into points circling around a centre that moves along it, and hands them to
 * the receiver as they are computed. Both generate() overloads pass their polygons one by one to
 * generatePath(), which emits either the wobble or, when settings or length rule it out, the
 * polygon's own points.
 */
#include "core/spiral/SpiralMarkHandler.h"

#include "core/spiral/SpiralMarkPathInterface.h"

#include <QLineF>

#include <cmath>
#include <vector>

namespace SpiralMark {

void SpiralMarkHandler::generate(const QList<QPolygonF>& polygons,
                                 SpiralMarkPathInterface* handler) const
{
    if (!handler)
        return;
    for (const QPolygonF& polygon : polygons)
        generatePath(polygon, handler);
}

void SpiralMarkHandler::generate(const QVector<QPolygonF>& polygons,
                                 SpiralMarkPathInterface* handler) const
{
    if (!handler)
        return;
    for (const QPolygonF& polygon : polygons)
        generatePath(polygon, handler);
}

void SpiralMarkHandler::generatePath(const QPolygonF& polygon,
                                     SpiralMarkPathInterface* handler) const
{
    if (polygon.isEmpty())
        return;

    // Cumulative arc length at each point of the polyline.
    std::vector<double> along(static_cast<size_t>(polygon.size()), 0.0);
    for (int i = 1; i < polygon.size(); ++i)
        along[i] = along[i - 1] + QLineF(polygon.at(i - 1), polygon.at(i)).length();
    const double length = along.back();

    const auto plain = [&]() {
        handler->spiralPathBegin();
        for (const QPointF& p : polygon)
            handler->spiralPoint(p);
        handler->spiralPathEnd();
    };

    // A single point has length 0 and is caught here; the loop below relies on at least two
    // points, since it starts with segment 1.
    const bool valid = m_diameter > 0.0 && m_centreDist > 0.0 && std::isfinite(m_diameter)
        && std::isfinite(m_centreDist) && std::isfinite(length) && length > 0.0;
    if (!valid) {
        plain();
        return;
    }
    const double step = m_centreDist / kPointsPerTurn;  // advance per point
    // The small deduction absorbs rounding: a quotient of 100.0000000001 gives 100 steps, not 101.
    const double steps = std::ceil(length / step - 1e-9);
    // Tested as a double before the cast, because converting an out-of-range value to int is
    // undefined. The negated form also sends NaN to the plain path.
    if (!(steps + 1.0 <= kMaxPointsPerPath)) {
        plain();
        return;
    }
    const int count = static_cast<int>(steps);
    const double radius = m_diameter * 0.5;

    // The centre at arc length s walks the polyline; the angle turns once per
    // centre distance, so consecutive points are 1/kPointsPerTurn turn apart.
    handler->spiralPathBegin();
    int segment = 1;
    for (int k = 0; k <= count; ++k) {
        // The last step is cut short to end at the polyline's end: length 1 with centre distance
        // 0.96 gives steps of 0.03, so 34 steps, the last from 0.99 to 1.
        const double s = k == count ? length : k * step;
        // s never decreases, so segment only moves forward and the polyline is walked once.
        while (segment < polygon.size() - 1 && along[segment] < s)
            ++segment;
        const double segLength = along[segment] - along[segment - 1];
        // A zero segment length occurs when the polyline starts with repeated points, as s = 0
        // does not move past them.
        const double t = segLength > 0.0 ? (s - along[segment - 1]) / segLength : 0.0;
        const QPointF& a = polygon.at(segment - 1);
        const QPointF& b = polygon.at(segment);
        const QPointF centre = a + (b - a) * std::min(1.0, std::max(0.0, t));
        const double phi = 2.0 * M_PI * s / m_centreDist;
        handler->spiralPoint(centre + QPointF(radius * std::cos(phi), radius * std::sin(phi)));
    }
    handler->spiralPathEnd();
}

}  // namespace SpiralMark
