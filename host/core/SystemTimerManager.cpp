#include "core/SystemTimerManager.h"

#include "core/SystemTimerListener.h"

#include <QCoreApplication>
#include <QMutexLocker>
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
        QMutexLocker lock(&m_mutex);
        if (m_listeners.contains(listener))
            return;
        m_listeners.append(listener);
    }
    updateTimer();
}

void SystemTimerManager::removeSystemTimerListener(SystemTimerListener* listener)
{
    {
        QMutexLocker lock(&m_mutex);
        m_listeners.removeAll(listener);
    }
    updateTimer();
}

bool SystemTimerManager::hasSystemTimerListener(SystemTimerListener* listener) const
{
    QMutexLocker lock(&m_mutex);
    return m_listeners.contains(listener);
}

int SystemTimerManager::intervalMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_intervalMs;
}

void SystemTimerManager::setIntervalMs(int ms)
{
    {
        QMutexLocker lock(&m_mutex);
        m_intervalMs = ms < 1 ? 1 : ms;
    }
    updateTimer();
}

void SystemTimerManager::updateTimer()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this]() { updateTimer(); }, Qt::QueuedConnection);
        return;
    }
    int interval = 0;
    bool any = false;
    {
        QMutexLocker lock(&m_mutex);
        interval = m_intervalMs;
        any = !m_listeners.isEmpty();
    }
    if (m_timer->interval() != interval)
        m_timer->setInterval(interval);
    if (any && !m_timer->isActive())
        m_timer->start();
    else if (!any && m_timer->isActive())
        m_timer->stop();
}

void SystemTimerManager::tick()
{
    QList<SystemTimerListener*> snapshot;
    {
        QMutexLocker lock(&m_mutex);
        snapshot = m_listeners;
    }
    for (SystemTimerListener* listener : snapshot) {
        // A listener may remove itself or others from inside its call.
        if (hasSystemTimerListener(listener))
            listener->updateSystemTimerListener();
    }
}

} // namespace Core
