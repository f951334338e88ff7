/*
 * General helpers for waiting, tolerant comparison, rectangle union and heap trimming. Both
 * waiting functions go through runEventsFor(), and isPointEqual() applies isDoubleEqual() to each
 * coordinate.
 */
#include "core/CoreFunctions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Core {

namespace {

void runEventsFor(int ms)
{
    // Without an application object the thread just sleeps.
    if (!QCoreApplication::instance()) {
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // A local loop sleeps until events arrive instead of spinning.
    QEventLoop loop;
    // Handlers run inside this nested loop, so the caller may be re-entered before the wait ends.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void delayMS(int ms)
{
    runEventsFor(ms);
}

void processAppEvent(int ms)
{
    runEventsFor(ms);
}

bool isDoubleEqual(double a, double b)
{
    // Infinities and NaN: only identical infinities are equal (the scaled
    // tolerance would make an infinity equal to every finite value).
    if (!std::isfinite(a) || !std::isfinite(b))
        return a == b;
    // The floor of 1 makes the tolerance absolute for small values: 0 equals 5e-10, while at 1e6 a
    // difference of 0.001 is about the limit.
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 1e-9 * scale;
}

bool isPointEqual(const QPointF& a, const QPointF& b)
{
    return isDoubleEqual(a.x(), b.x()) && isDoubleEqual(a.y(), b.y());
}

QRectF calcRegion(const QRectF& a, const QRectF& b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    // Negative sizes are flipped first: x 10 with width -4 becomes left 6, right 10, so min and
    // max see true edges.
    const QRectF na = a.normalized();
    const QRectF nb = b.normalized();
    const double left = std::min(na.left(), nb.left());
    const double top = std::min(na.top(), nb.top());
    const double right = std::max(na.right(), nb.right());
    const double bottom = std::max(na.bottom(), nb.bottom());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace Core
