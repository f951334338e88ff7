#pragma once

namespace Fill {

// Receives the paths of a fill, synchronously, from FillPathGenerator::fill().
// Each path is one fillMoveTo, any number of fillLineTo and one fillPathEnd.
// Called on the thread that runs fill().
class FillHandleInterface
{
public:
    virtual ~FillHandleInterface() = default;

    // Asked before each path; true stops the fill.
    virtual bool isFillInterrupted() { return false; }
    virtual void fillMoveTo(double x, double y) = 0;
    virtual void fillLineTo(double x, double y) = 0;
    virtual void fillPathEnd() = 0;
};

}  // namespace Fill
