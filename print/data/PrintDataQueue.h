#pragma once
#include <QByteArray>
#include <QList>

#include <QMutex>

namespace Print {

//! The pieces a supplier holds ready for the board, oldest first; the head
//! is the piece the board has or is about to get.
//!
//! Threads: filled in the supplier's (main) thread, read and shortened from
//! the board's notification thread; every operation takes m_mutex for its
//! duration, so each one is atomic on its own.
class PrintDataQueue {
public:
    PrintDataQueue() = default;
    PrintDataQueue(const PrintDataQueue&) = delete;
    PrintDataQueue& operator=(const PrintDataQueue&) = delete;

    void append(const QByteArray& piece);
    //! Clears the queue, then appends piece.
    void replaceAll(const QByteArray& piece);
    int count() const;
    bool isEmpty() const;
    //! Copy of the first piece; an empty array when the queue is empty.
    QByteArray head() const;
    //! Removes the first piece; false when the queue was empty.
    bool popFront();
    void clear();
    //! Removes pieces from the back until at most one is left.
    void trimToFirst();

private:
    mutable QMutex m_mutex; //!< guards m_pieces
    QList<QByteArray> m_pieces;
};

} // namespace Print
