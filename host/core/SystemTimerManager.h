#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <mutex>
#include <QObject>

class QTimer;

namespace Core {

class SystemTimerListener;

// Ticks the registered listeners from the main thread, every 1000 ms while at
// least one is registered. Lives in the main thread; add/remove may be called
// from any thread (m_listeners guarded by m_mutex, timer started and stopped
// in the main thread only). A listener removed during a tick is not called.
class VXCORE_EXPORT SystemTimerManager : public QObject
{
    Q_OBJECT
public:
    static SystemTimerManager* instance();

    void addSystemTimerListener(SystemTimerListener* listener);
    void removeSystemTimerListener(SystemTimerListener* listener);
    bool hasSystemTimerListener(SystemTimerListener* listener) const;

    int intervalMs() const;
    // Period of the tick (ms, default 1000); tests use short periods.
    void setIntervalMs(int ms);

    // Calls every registered listener once, in registration order.
    void tick();

private:
    SystemTimerManager();
    // Starts or stops the timer to match the listeners; main thread only
    // (other threads post it by name).
    Q_INVOKABLE void updateTimer();

    mutable std::mutex m_mutex;
    QList<SystemTimerListener*> m_listeners;
    QTimer* m_timer = nullptr; // set at construction; used in the main thread only
    int m_intervalMs = 1000;   // guarded by m_mutex
};

} // namespace Core
