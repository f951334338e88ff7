#pragma once

#include <QPointF>

namespace SpiralMark {

// Receives the paths of SpiralMarkHandler::generate(), synchronously, on the
// calling thread: spiralPathBegin, the points in marking order, spiralPathEnd.
class SpiralMarkPathInterface
{
public:
    virtual ~SpiralMarkPathInterface() = default;

    virtual void spiralPathBegin() = 0;
    virtual void spiralPoint(const QPointF& point) = 0;
    virtual void spiralPathEnd() = 0;
};

}  // namespace SpiralMark
