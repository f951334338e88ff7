#pragma once
// Runs the calling thread's event loop until a condition holds or a time-out
// passes. Tests wait on behaviour, never on fixed sleeps.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <functional>

namespace TestSupport {

//! Processes events until cond() is true; false when timeoutMs ran out first.
inline bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

//! Runs the event loop until every call already posted to this thread has
//! run and, with ms > 0, every timer due within ms from now: a marker posted
//! (or a precise marker timer of ms) is waited for, so the check follows the
//! order of the event loop, not the clock. For "nothing happened" checks
//! after a deferred call of known delay (the 20 ms error report: ms 40).
inline bool runDueCalls(int ms = 0, int timeoutMs = 5000)
{
    bool reached = false;
    QObject marker;
    if (ms <= 0)
        QMetaObject::invokeMethod(&marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    else
        QTimer::singleShot(ms, Qt::PreciseTimer, &marker, [&reached] { reached = true; });
    return waitUntil([&reached] { return reached; }, timeoutMs + ms);
}

//! Processes events for the given time. Only for "nothing happens" checks
//! on another thread (a board thread), whose order runDueCalls cannot follow.
inline void spinFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

} // namespace TestSupport
