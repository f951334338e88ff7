#pragma once
// Draws the strokes of the simulated board's field into an image: marks
// black on white, raster runs grey by their power, pilot-light traces red,
// optionally jumps light blue. By default the field (50000 dots, centred on
// the origin) fills the image; with a region or a scale the image shows that
// region at that scale. y grows upwards as on the field.
#include "laser/LaserExport.h"
#include "laser/sim/SimRenderOptions.h"
#include "laser/sim/SimStroke.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QVector>

namespace Laser {
namespace Sim {

class VXLASER_EXPORT SimFieldRenderer
{
public:
    static QImage render(const QVector<SimStroke>& strokes, const SimRenderOptions& options);
    //! Pixel position of a point in dots for an image of sizePx over the whole field.
    static QPointF toPixel(const QPoint& dots, int sizePx);
    //! The region an image shows (mm) and its scale (px per mm), as render() chooses them.
    static QRectF regionOf(const SimRenderOptions& options);
    static double scaleOf(const SimRenderOptions& options);
    //! Largest image edge render() makes, px.
    static constexpr int kMaxEdgePx = 16384;
};

} // namespace Sim
} // namespace Laser
