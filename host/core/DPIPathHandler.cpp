/*
 * Scales lengths, points, rectangles and polygons by one factor that the constructor derives from
 * the resolution. The mapToDot overloads multiply by it; the mapToPhysical ones go through the
 * scalar overload, which holds the guard against dividing by zero.
 */
#include "core/DPIPathHandler.h"

namespace Core {

namespace {
constexpr double MmPerInch = 25.4;
}

// At 254 dpi the factor is 254 / 25.4 = 10, so 2.5 mm becomes 25 dots. A resolution of 0 or less
// gives factor 0, which collapses every mapping to 0 in both directions.
DPIPathHandler::DPIPathHandler(int dpi)
    : m_dpi(dpi)
    , m_factor(dpi > 0 ? dpi / MmPerInch : 0.0)
{
}

double DPIPathHandler::mapToDot(double mm) const
{
    return mm * m_factor;
}

QPointF DPIPathHandler::mapToDot(const QPointF& mm) const
{
    return mm * m_factor;
}

QRectF DPIPathHandler::mapToDot(const QRectF& mm) const
{
    return QRectF(mm.topLeft() * m_factor, mm.size() * m_factor);
}

QPolygonF DPIPathHandler::mapToDot(const QPolygonF& mm) const
{
    QPolygonF out;
    out.reserve(mm.size());
    for (const QPointF& p : mm)
        out << p * m_factor;
    return out;
}

double DPIPathHandler::mapToPhysical(double dots) const
{
    return m_factor > 0.0 ? dots / m_factor : 0.0;
}

QPointF DPIPathHandler::mapToPhysical(const QPointF& dots) const
{
    return QPointF(mapToPhysical(dots.x()), mapToPhysical(dots.y()));
}

QRectF DPIPathHandler::mapToPhysical(const QRectF& dots) const
{
    return QRectF(mapToPhysical(dots.topLeft()),
                  QSizeF(mapToPhysical(dots.width()), mapToPhysical(dots.height())));
}

QPolygonF DPIPathHandler::mapToPhysical(const QPolygonF& dots) const
{
    QPolygonF out;
    out.reserve(dots.size());
    for (const QPointF& p : dots)
        out << mapToPhysical(p);
    return out;
}

QTransform DPIPathHandler::dotTransform() const
{
    return QTransform::fromScale(m_factor, m_factor);
}

} // namespace Core
