#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QPolygonF>
#include <QVector>

namespace SpiralMark {

class SpiralMarkPathInterface;

// Replaces each polygon, taken as the polyline of its points in order, by a
// wobble: a point circling at diameter()/2 around a centre that moves along
// the polyline, one full turn per centreDist() of advance. Units are those of
// the polygons. Not thread-safe; one handler per thread.
class VXCORE_EXPORT SpiralMarkHandler
{
public:
    SpiralMarkHandler() = default;

    double diameter() const { return m_diameter; }
    void setDiameter(double diameter) { m_diameter = diameter; }
    double centreDist() const { return m_centreDist; }
    void setCentreDist(double dist) { m_centreDist = dist; }

    // One path per non-empty polygon. With a diameter or centre distance that
    // is not positive, with a polyline of zero length, or when the wobble would
    // need more than kMaxPointsPerPath points, the path is the polygon itself.
    void generate(const QList<QPolygonF>& polygons, SpiralMarkPathInterface* handler) const;
    void generate(const QVector<QPolygonF>& polygons, SpiralMarkPathInterface* handler) const;

    static constexpr int kPointsPerTurn = 32;
    static constexpr int kMaxPointsPerPath = 2000000;

private:
    void generatePath(const QPolygonF& polygon, SpiralMarkPathInterface* handler) const;

    double m_diameter = 0.0;    // polygon units
    double m_centreDist = 0.0;  // polygon units per turn
};

}  // namespace SpiralMark
