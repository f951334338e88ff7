#pragma once
// Runs the calling thread's event loop until a condition holds or a time-out
// passes. Tests wait on behaviour, never on fixed sleeps.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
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

//! Processes events for the given time (for "nothing happens" checks).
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
