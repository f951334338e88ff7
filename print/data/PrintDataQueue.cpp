/*
 * Holds pieces in arrival order under one mutex. Another thread may change the queue between two
 * calls, so a count or emptiness check can be outdated by the next call; head() and popFront()
 * therefore handle an empty queue themselves.
 */
#include "print/data/PrintDataQueue.h"

#include <QMutexLocker>

namespace Print {

void PrintDataQueue::append(const QByteArray& piece)
{
    QMutexLocker guard(&m_mutex);
    m_pieces.append(piece);
}

void PrintDataQueue::replaceAll(const QByteArray& piece)
{
    QMutexLocker guard(&m_mutex);
    // Clearing and appending share one lock, so no reader sees the queue empty in between.
    m_pieces.clear();
    m_pieces.append(piece);
}

int PrintDataQueue::count() const
{
    QMutexLocker guard(&m_mutex);
    return m_pieces.size();
}

bool PrintDataQueue::isEmpty() const
{
    QMutexLocker guard(&m_mutex);
    return m_pieces.isEmpty();
}

QByteArray PrintDataQueue::head() const
{
    QMutexLocker guard(&m_mutex);
    return m_pieces.isEmpty() ? QByteArray() : m_pieces.first();
}

bool PrintDataQueue::popFront()
{
    QMutexLocker guard(&m_mutex);
    if (m_pieces.isEmpty())
        return false;
    m_pieces.removeFirst();
    return true;
}

void PrintDataQueue::clear()
{
    QMutexLocker guard(&m_mutex);
    m_pieces.clear();
}

void PrintDataQueue::trimToFirst()
{
    QMutexLocker guard(&m_mutex);
    while (m_pieces.size() > 1)
        m_pieces.removeLast();
}

} // namespace Print
