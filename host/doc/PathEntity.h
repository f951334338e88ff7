#pragma once

#include "doc/DocExport.h"
#include "doc/Entity.h"

#include <QPolygonF>
#include <QVector>

namespace Doc {

// Vector geometry: open polylines, closed polygons (filled with the
// even-odd rule when the entity has fills) and single points. mm, y up.
class VXDOC_EXPORT PathEntity : public Entity
{
public:
    PathEntity();
    ~PathEntity() override;

    QVector<QPolygonF> polylines() const { return m_polylines; }
    void setPolylines(const QVector<QPolygonF>& lines) { m_polylines = lines; }
    void addPolyline(const QPolygonF& line) { m_polylines << line; }
    // Polygons are kept closed (last point equal to the first).
    QVector<QPolygonF> polygons() const { return m_polygons; }
    void setPolygons(const QVector<QPolygonF>& polygons);
    void addPolygon(const QPolygonF& polygon);
    QVector<QPointF> points() const { return m_points; }
    void setPoints(const QVector<QPointF>& points) { m_points = points; }

    Entity* clone() const override;
    int entityType() const override;

protected:
    PathEntity(const PathEntity& other) = default;
    Core::PathVariant localPathVariant() const override;

private:
    QVector<QPolygonF> m_polylines;
    QVector<QPolygonF> m_polygons;
    QVector<QPointF> m_points;
};

} // namespace Doc
