#pragma once

#include "core/fill/FillHandleInterface.h"

#include <QPointF>
#include <QVector>

// Collects the paths a fill reports; optionally interrupts after a number of
// finished paths. Also checks the callback order (move, lines, end).
class FillRecorder : public Fill::FillHandleInterface
{
public:
    QVector<QVector<QPointF>> paths;
    int interruptAfter = -1;  // finished paths before interrupting; -1 never
    int interruptQueries = 0;
    bool orderError = false;

    bool isFillInterrupted() override
    {
        ++interruptQueries;
        return interruptAfter >= 0 && paths.size() >= interruptAfter && !open;
    }
    void fillMoveTo(double x, double y) override
    {
        if (open)
            orderError = true;
        paths.append({QPointF(x, y)});
        open = true;
    }
    void fillLineTo(double x, double y) override
    {
        if (!open)
            orderError = true;
        else
            paths.last().append(QPointF(x, y));
    }
    void fillPathEnd() override
    {
        if (!open)
            orderError = true;
        open = false;
    }
    bool finished() const { return !open && !orderError; }

private:
    bool open = false;
};
