#pragma once

#include "doc/DocExport.h"

#include <QList>
#include <QMetaType>
#include <QPointF>

namespace Doc {

// One placement of repeated printing: the content is turned by rotation
// (degrees, counter-clockwise about the origin) and then moved by offset (mm).
class VXDOC_EXPORT DocTransformData
{
public:
    DocTransformData() = default;
    DocTransformData(const QPointF& offset, double rotation) : m_offset(offset), m_rotation(rotation) {}

    QPointF offset() const { return m_offset; }
    void setOffset(const QPointF& offset) { m_offset = offset; }
    double rotation() const { return m_rotation; }
    void setRotation(double degrees) { m_rotation = degrees; }

    bool operator==(const DocTransformData& other) const;
    bool operator!=(const DocTransformData& other) const { return !(*this == other); }

    // Registers "Doc::DocTransformData" and its list (with the sequential
    // iterable converter) as meta types; safe to call more than once.
    static void registerMetaTypes();

private:
    QPointF m_offset;        // mm
    double m_rotation = 0.0; // degrees
};

} // namespace Doc

Q_DECLARE_METATYPE(Doc::DocTransformData)
Q_DECLARE_METATYPE(QList<Doc::DocTransformData>)
