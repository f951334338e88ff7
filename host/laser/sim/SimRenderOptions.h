#pragma once
// How the simulated board draws its field into an image.
#include <QRectF>

namespace Laser {
namespace Sim {

struct SimRenderOptions
{
    int sizePx = 1001;          //!< edge of the square image over the whole field (no region, no scale)
    int penWidthPx = 1;         //!< line width in pixels; the thinnest pen with a spot
    bool showJumps = false;     //!< laser-off moves in light blue
    bool showRedLight = true;   //!< pilot-light traces in red

    // A preview of the burn: part of the field at a scale, marks as wide as the spot.
    QRectF regionMm;            //!< part of the field drawn (mm, field centre 0, y up); empty: the whole field
    double pxPerMm = 0.0;       //!< scale; 0: sizePx across the region's larger edge
    bool spotPen = false;       //!< marks drawn as wide as the laser spot, with round ends
    double spotMm = 0.0;        //!< the spot with spotPen; 0: each stroke's own (its layer's dot diameter)
    double fieldSizeMm = 100.0; //!< mm across the 50000 dots of the field (the board sets it)
};

} // namespace Sim
} // namespace Laser
