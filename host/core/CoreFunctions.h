#pragma once

#include "core/CoreExport.h"

#include <QPointF>
#include <QRectF>

namespace Core {

// Waits `ms` milliseconds while the calling thread's events are processed.
VXCORE_EXPORT void delayMS(int ms);
// Processes the calling thread's events for `ms` milliseconds, waiting for new
// ones meanwhile (so timers and queued calls due in that slice are delivered).
VXCORE_EXPORT void processAppEvent(int ms);

// |a - b| <= 1e-9 * max(1, |a|, |b|)
VXCORE_EXPORT bool isDoubleEqual(double a, double b);
VXCORE_EXPORT bool isPointEqual(const QPointF& a, const QPointF& b);
// Union of two rectangles; a null rectangle (zero width and height) is
// neutral, so calcRegion(QRectF(), r) == r.
VXCORE_EXPORT QRectF calcRegion(const QRectF& a, const QRectF& b);

// Gives the whole pages of freed heap memory back to the system, which the
// C library otherwise keeps for later allocations: for the moment after a
// large piece of work freed its memory and before other threads (with heaps
// of their own) allocate. Does nothing where the C library cannot.
VXCORE_EXPORT void releaseFreedMemory();

} // namespace Core
