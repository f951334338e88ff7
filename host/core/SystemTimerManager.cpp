#include "core/SystemTimerManager.h"

#include "core/SystemTimerListener.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace Core {

SystemTimerManager* SystemTimerManager::instance()
{
    // Kept for the whole process, so that the timer never outlives its thread
    // in a static destructor.
    static SystemTimerManager* manager = new SystemTimerManager;
    return manager;
}

SystemTimerManager::SystemTimerManager()
    : m_timer(new QTimer(this))
{
    m_timer->setInterval(m_intervalMs);
    connect(m_timer, &QTimer::timeout, this, &SystemTimerManager::tick);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (thread() != app->thread())
            moveToThread(app->thread());
    }
}

void SystemTimerManager::addSystemTimerListener(SystemTimerListener* listener)
{
    if (!listener)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_listeners.contains(listener))
            return;
        m_listeners.append(listener);
    }
    updateTimer();
}

void SystemTimerManager::removeSystemTimerListener(SystemTimerListener* listener)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listeners.removeAll(listener);
    }
    updateTimer();
}

bool SystemTimerManager::hasSystemTimerListener(SystemTimerListener* listener) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners.contains(listener);
}

int SystemTimerManager::intervalMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_intervalMs;
}

void SystemTimerManager::setIntervalMs(int ms)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_intervalMs = ms < 1 ? 1 : ms;
    }
    updateTimer();
}

void SystemTimerManager::updateTimer()
{
    if (QThread::currentThread() != thread()) {
        // By name: the posted call carries no data of ours across threads.
        QMetaObject::invokeMethod(this, "updateTimer", Qt::QueuedConnection);
        return;
    }
    int interval = 0;
    bool any = false;
    QTimer* timer = nullptr;
    {
        // Taking the lock also orders this thread after the constructor.
        std::lock_guard<std::mutex> lock(m_mutex);
        interval = m_intervalMs;
        any = !m_listeners.isEmpty();
        timer = m_timer;
    }
    if (timer->interval() != interval)
        timer->setInterval(interval);
    if (any && !timer->isActive())
        timer->start();
    else if (!any && timer->isActive())
        timer->stop();
}

void SystemTimerManager::tick()
{
    QList<SystemTimerListener*> snapshot;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        snapshot = m_listeners;
    }
    for (SystemTimerListener* listener : snapshot) {
        // A listener may remove itself or others from inside its call.
        if (hasSystemTimerListener(listener))
            listener->updateSystemTimerListener();
    }
}

} // namespace Core
