#pragma once
// How the simulated board draws its field into an image.
namespace Laser {
namespace Sim {

struct SimRenderOptions
{
    int sizePx = 1001;          //!< width and height of the square image in pixels
    int penWidthPx = 1;         //!< line width in pixels
    bool showJumps = false;     //!< laser-off moves in light blue
    bool showRedLight = true;   //!< pilot-light traces in red
};

} // namespace Sim
} // namespace Laser
