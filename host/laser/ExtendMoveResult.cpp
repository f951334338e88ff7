/*
 * Hands results of extension-axis moves to the listeners of each live result object. Objects enter
 * a process-wide list on construction and leave it on destruction, and post() walks that list,
 * letting each object store the result and call its own listeners. One recursive mutex covers the
 * list and the objects, so the calls may nest in a thread.
 */
#include "laser/ExtendMoveResult.h"

#include "laser/ExtendMoveResultNotifier.h"

#include <mutex>

namespace Laser {

namespace {

// Guards liveObjects() and every object's members; held during deliveries.
std::recursive_mutex& resultMutex()
{
    static std::recursive_mutex mutex;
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
    std::lock_guard<std::recursive_mutex> lock(resultMutex());
    liveObjects().append(this);
}

ExtendMoveResult::~ExtendMoveResult()
{
    std::lock_guard<std::recursive_mutex> lock(resultMutex());
    liveObjects().removeAll(this);
}

void ExtendMoveResult::appendListener(ExtendMoveResultNotifier* listener)
{
    std::lock_guard<std::recursive_mutex> lock(resultMutex());
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void ExtendMoveResult::removeListener(ExtendMoveResultNotifier* listener)
{
    std::lock_guard<std::recursive_mutex> lock(resultMutex());
    m_listeners.removeAll(listener);
}

void ExtendMoveResult::deliver(const ExtendMoveResultData& data)
{
    std::lock_guard<std::recursive_mutex> lock(resultMutex());
    // Kept before the listeners run, so lastResult() called from one of them returns this result.
    m_lastResult = data;
    const QList<ExtendMoveResultNotifier*> listeners = m_listeners;
    for (ExtendMoveResultNotifier* listener : listeners) {
        if (m_listeners.contains(listener))
            listener->updateExtendMoveResultNotifier(data);
    }
}

ExtendMoveResultData ExtendMoveResult::lastResult() const
{
    std::lock_guard<std::recursive_mutex> lock(resultMutex());
    return m_lastResult;
}

int ExtendMoveResult::post(const ExtendMoveResultData& data)
{
    std::lock_guard<std::recursive_mutex> lock(resultMutex());
    // Iterates over a copy, since a listener may create or destroy result objects. New ones miss
    // this result.
    const QList<ExtendMoveResult*> objects = liveObjects();
    int reached = 0;
    for (ExtendMoveResult* object : objects) {
        // Compares pointers only, so an object destroyed earlier in the loop is skipped without
        // being touched. If the first of three objects causes the third to be deleted, the result
        // is 2.
        if (liveObjects().contains(object)) {
            object->deliver(data);
            ++reached;
        }
    }
    return reached;
}

} // namespace Laser
