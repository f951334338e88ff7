#pragma once

#include "core/CoreExport.h"
#include "core/ImagePath.h"
#include "core/PolygonList.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVector>

namespace Core {

// Geometry of an entity: groups of polygons (one group per contour set that
// is filled together, e.g. an outline with its holes), single points,
// images and strokes (open lines that are marked as lines also where the
// entity is filled, such as the text under a code's bars). A value record.
class VXCORE_EXPORT PathVariant
{
public:
    PathVariant() = default;

    // All polygons of all groups, in order, then the strokes: every line an
    // outline traces.
    PolygonList toPolygonList() const;
    // One list per group.
    QList<PolygonList> toPolygonLists() const { return m_groups; }
    // Points marked as single dots.
    QVector<QPointF> toPoints() const { return m_points; }
    QList<ImagePath> toImages() const { return m_images; }
    // Lines marked as they are, never filled.
    PolygonList toStrokes() const { return m_strokes; }

    // No polygon, no point and no image.
    bool isEmpty() const;
    void clear();

    // The rectangle as a polygon of its four corners, repeating the first
    // corner at the end when closed; a group of its own.
    void addRect(const QRectF& r, bool closed);
    // A group of one polygon; empty polygons are ignored.
    void addPolygon(const QPolygonF& polygon);
    // One group of these polygons; empty polygons are dropped.
    void addPolygonList(const PolygonList& polygons);
    void addPoint(const QPointF& point);
    void addPoints(const QVector<QPointF>& points);
    // Empty images are ignored.
    void addImage(const ImagePath& image);
    // Polylines with fewer than two points are ignored.
    void addStroke(const QPolygonF& stroke);

    // Appends the content of `other`. merge true: its groups stay separate
    // groups; merge false: all its polygons join one new group (filled
    // together). Points, images and strokes are appended in both cases.
    void addPathVar(const PathVariant& other, bool merge);

    // Maps every polygon and point with t; images compose their placement.
    void transform(const QTransform& t);

    // Bounds of all polygons, points and image outlines; null when empty.
    QRectF boundingRect() const;

    bool operator==(const PathVariant& other) const;
    bool operator!=(const PathVariant& other) const { return !(*this == other); }

private:
    QList<PolygonList> m_groups;
    QVector<QPointF> m_points;
    QList<ImagePath> m_images;
    PolygonList m_strokes;
};

} // namespace Core
