#include "laser/ExtendMoveResult.h"

#include "laser/ExtendMoveResultNotifier.h"

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSet>

namespace Laser {

namespace {

// Guards liveObjects() and every object's members; held during deliveries.
QRecursiveMutex& resultMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

QList<ExtendMoveResult*>& liveObjects()
{
    static QList<ExtendMoveResult*> objects;
    return objects;
}

} // namespace

ExtendMoveResult::ExtendMoveResult(QObject* parent) : QObject(parent)
{
    QMutexLocker lock(&resultMutex());
    liveObjects().append(this);
}

ExtendMoveResult::~ExtendMoveResult()
{
    QMutexLocker lock(&resultMutex());
    liveObjects().removeAll(this);
}

void ExtendMoveResult::appendListener(ExtendMoveResultNotifier* listener)
{
    QMutexLocker lock(&resultMutex());
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void ExtendMoveResult::removeListener(ExtendMoveResultNotifier* listener)
{
    QMutexLocker lock(&resultMutex());
    m_listeners.removeAll(listener);
}

void ExtendMoveResult::deliver(const ExtendMoveResultData& data)
{
    QMutexLocker lock(&resultMutex());
    m_lastResult = data;
    const QList<ExtendMoveResultNotifier*> listeners = m_listeners;
    for (ExtendMoveResultNotifier* listener : listeners) {
        if (m_listeners.contains(listener))
            listener->updateExtendMoveResultNotifier(data);
    }
}

ExtendMoveResultData ExtendMoveResult::lastResult() const
{
    QMutexLocker lock(&resultMutex());
    return m_lastResult;
}

int ExtendMoveResult::post(const ExtendMoveResultData& data)
{
    QMutexLocker lock(&resultMutex());
    const QList<ExtendMoveResult*> objects = liveObjects();
    int reached = 0;
    for (ExtendMoveResult* object : objects) {
        if (liveObjects().contains(object)) {
            object->deliver(data);
            ++reached;
        }
    }
    return reached;
}

} // namespace Laser
