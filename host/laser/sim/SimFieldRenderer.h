#pragma once
// Draws the strokes of the simulated board's field into an image: marks
// black on white, raster runs grey by their power, pilot-light traces red,
// optionally jumps light blue. The field (50000 dots, centred on the origin)
// fills the image; y grows upwards as on the field.
#include "laser/sim/SimRenderOptions.h"
#include "laser/sim/SimStroke.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QVector>

namespace Laser {
namespace Sim {

class SimFieldRenderer
{
public:
    static QImage render(const QVector<SimStroke>& strokes, const SimRenderOptions& options);
    //! Pixel position of a point in dots for an image of sizePx.
    static QPointF toPixel(const QPoint& dots, int sizePx);
};

} // namespace Sim
} // namespace Laser
