/*
 * Collects the geometry of an entity in four separate containers and answers questions over all of
 * them together. The functions that add polygons, images and strokes drop empty or too short
 * input, so a group built through them holds at least one non-empty polygon. Transforming and
 * comparing go through the containers one by one, while flattening and measuring only read them.
 */
#include "core/PathVariant.h"

#include <algorithm>

namespace Core {

// The borders between groups are lost here; a caller that must know which polygons are filled
// together needs toPolygonLists(). Points and images are left out.
PolygonList PathVariant::toPolygonList() const
{
    PolygonList all;
    for (const PolygonList& group : m_groups)
        all += group;
    all += m_strokes;
    return all;
}

bool PathVariant::isEmpty() const
{
    return m_groups.isEmpty() && m_points.isEmpty() && m_images.isEmpty() && m_strokes.isEmpty();
}

void PathVariant::clear()
{
    m_groups.clear();
    m_points.clear();
    m_images.clear();
    m_strokes.clear();
}

// A rectangle from (0,0) to (10,5) gives (0,0), (10,0), (10,5), (0,5), and (0,0) once more when
// closed.
void PathVariant::addRect(const QRectF& r, bool closed)
{
    QPolygonF polygon;
    polygon << r.topLeft() << r.topRight() << r.bottomRight() << r.bottomLeft();
    if (closed)
        polygon << r.topLeft();
    addPolygon(polygon);
}

void PathVariant::addPolygon(const QPolygonF& polygon)
{
    if (polygon.isEmpty())
        return;
    m_groups.append(PolygonList{polygon});
}

void PathVariant::addPolygonList(const PolygonList& polygons)
{
    PolygonList group;
    for (const QPolygonF& polygon : polygons) {
        if (!polygon.isEmpty())
            group.append(polygon);
    }
    if (!group.isEmpty())
        m_groups.append(group);
}

void PathVariant::addPoint(const QPointF& point)
{
    m_points.append(point);
}

void PathVariant::addPoints(const QVector<QPointF>& points)
{
    m_points += points;
}

void PathVariant::addImage(const ImagePath& image)
{
    if (!image.isEmpty())
        m_images.append(image);
}

void PathVariant::addStroke(const QPolygonF& stroke)
{
    if (stroke.size() >= 2)
        m_strokes.append(stroke);
}

// With two groups here and three in `other`, merge true leaves five groups and merge false leaves
// three.
void PathVariant::addPathVar(const PathVariant& other, bool merge)
{
    if (merge) {
        m_groups += other.m_groups;
    } else {
        PolygonList joined;
        for (const PolygonList& group : other.m_groups)
            joined += group;
        // Goes through addPolygonList so that an `other` without polygons adds no empty group.
        addPolygonList(joined);
    }
    m_points += other.m_points;
    m_images += other.m_images;
    m_strokes += other.m_strokes;
}

void PathVariant::transform(const QTransform& t)
{
    for (PolygonList& group : m_groups) {
        for (QPolygonF& polygon : group)
            polygon = t.map(polygon);
    }
    for (QPointF& point : m_points)
        point = t.map(point);
    for (ImagePath& image : m_images)
        image.transform(t);
    for (QPolygonF& stroke : m_strokes)
        stroke = t.map(stroke);
}

QRectF PathVariant::boundingRect() const
{
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    auto include = [&](const QPointF& p) {
        // The first point sets all four edges; starting from the zeros would stretch the bounds to
        // the origin.
        if (!any) {
            left = right = p.x();
            top = bottom = p.y();
            any = true;
            return;
        }
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    for (const PolygonList& group : m_groups) {
        for (const QPolygonF& polygon : group) {
            for (const QPointF& p : polygon)
                include(p);
        }
    }
    for (const QPolygonF& stroke : m_strokes) {
        for (const QPointF& p : stroke)
            include(p);
    }
    for (const QPointF& p : m_points)
        include(p);
    for (const ImagePath& image : m_images) {
        const QRectF r = image.outlineRect();
        include(r.topLeft());
        include(r.bottomRight());
    }
    // A single point gives a rectangle of zero size at its place, which QRectF::isNull() also
    // reports as null; isEmpty() tells the two apart.
    if (!any)
        return QRectF();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Order counts: the same polygons added in another order compare as different.
bool PathVariant::operator==(const PathVariant& other) const
{
    return m_groups == other.m_groups && m_points == other.m_points && m_images == other.m_images
        && m_strokes == other.m_strokes;
}

} // namespace Core
