#pragma once
// One thing the simulated board did on its field, kept for rendering.
#include <QPoint>

namespace Laser {
namespace Sim {

struct SimStroke
{
    enum Kind {
        Mark,      //!< laser-on move from -> to
        Jump,      //!< laser-off move from -> to
        Dot,       //!< laser-on dot at to
        RedLight   //!< pilot-light trace from -> to (a point when from == to)
    };

    Kind kind = Mark;
    QPoint from;      //!< board dots
    QPoint to;        //!< board dots
    int grey = 0;     //!< 0 black (full mark) .. 255 white; raster runs by their power
    int spotUm = 0;   //!< laser spot (the segment's dot diameter), micrometres; 0 not known
};

} // namespace Sim
} // namespace Laser
