/*
 * Stores vector shapes and assembles them into one path: polygons first, then polylines, then
 * points. Polygons are closed on entry, so building the path needs no further check of them.
 */
#include "doc/PathEntity.h"

#include "doc/EntityType.h"

namespace Doc {

PathEntity::PathEntity() = default;
PathEntity::~PathEntity() = default;

void PathEntity::setPolygons(const QVector<QPolygonF>& polygons)
{
    m_polygons.clear();
    for (const QPolygonF& p : polygons)
        addPolygon(p);
}

void PathEntity::addPolygon(const QPolygonF& polygon)
{
    QPolygonF closed = polygon;
    // A triangle given as three points gets its first point again as a fourth; an already closed
    // one is unchanged.
    if (closed.size() >= 2 && closed.first() != closed.last())
        closed << closed.first();
    m_polygons << closed;
}

Entity* PathEntity::clone() const { return new PathEntity(*this); }
int PathEntity::entityType() const { return EntityType::Path; }

Core::PathVariant PathEntity::localPathVariant() const
{
    Core::PathVariant path;
    // Closed polygons form one list so that fills treat inner ones as holes.
    if (!m_polygons.isEmpty())
        path.addPolygonList(Core::PolygonList(m_polygons));
    for (const QPolygonF& line : m_polylines)
        path.addPolygon(line);
    if (!m_points.isEmpty())
        path.addPoints(m_points);
    return path;
}

} // namespace Doc
