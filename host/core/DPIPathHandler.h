#pragma once

#include "core/CoreExport.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

namespace Core {

// Maps document units (mm) to board dots and back: dots = mm * dpi / 25.4.
// A value record; immutable after construction, so it may be shared by threads.
class VXCORE_EXPORT DPIPathHandler
{
public:
    explicit DPIPathHandler(int dpi);

    int dpi() const { return m_dpi; }
    // Dots per mm (0 for a resolution of 0 or less).
    double dotTransformFactor() const { return m_factor; }

    double mapToDot(double mm) const;
    QPointF mapToDot(const QPointF& mm) const;
    QRectF mapToDot(const QRectF& mm) const;
    QPolygonF mapToDot(const QPolygonF& mm) const;

    // Dots to mm; 0 when the resolution is 0 or less.
    double mapToPhysical(double dots) const;
    QPointF mapToPhysical(const QPointF& dots) const;
    QRectF mapToPhysical(const QRectF& dots) const;
    QPolygonF mapToPhysical(const QPolygonF& dots) const;

    // Scale by dotTransformFactor(), for PathVariant::transform.
    QTransform dotTransform() const;

private:
    int m_dpi = 0;
    double m_factor = 0.0; // dots per mm
};

} // namespace Core
