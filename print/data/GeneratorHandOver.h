#pragma once
#include <QMutex>

#include <atomic>

class QWaitCondition;

namespace Print {

//! The baton and the two wait conditions through which a supplier and its
//! generator thread take turns: whoever holds the baton works on the
//! generator's buffers, the other side sleeps.
//!
//! Threads and locks: the supplier takes the baton in take() and hands it
//! over only inside continueAndWait() (waiting on pieceReady); the generator
//! thread holds it from beginRun() to endRun() except while it sleeps in
//! handOver() (on continueGenerate). Both waits loop on counters guarded by
//! the baton, so a spurious wake-up never lets a side run early.
//! m_supplierHolds belongs to the supplier's thread; m_runEnded is atomic.
class GeneratorHandOver {
public:
    GeneratorHandOver();
    ~GeneratorHandOver();

    GeneratorHandOver(const GeneratorHandOver&) = delete;
    GeneratorHandOver& operator=(const GeneratorHandOver&) = delete;

    // ---- Supplier side ----
    bool supplierHolds() const { return m_supplierHolds; }
    //! Takes the baton unless the supplier already holds it.
    void take();
    //! Gives the baton up (when held), letting a paused generator go on.
    void release();
    //! Wakes a generator sleeping in handOver().
    void wakeGenerator();
    //! Lets the generator go on and waits until it has handed over the next
    //! piece or ended its walk; returns at once without the baton or without
    //! a walk in progress.
    void continueAndWait();

    // ---- Generator thread ----
    //! Takes the baton for the whole run.
    void beginRun();
    //! Wakes the supplier and sleeps until it lets the generator go on.
    void handOver();
    //! Ends the walk, gives the baton up and wakes the supplier; the last
    //! access of the thread to this object.
    void endRun();

    // ---- Run state ----
    //! A walk is in progress (baton).
    bool isWalking() const { return m_walking; }
    void setWalking(bool walking) { m_walking = walking; }
    //! The thread has made its last access (or was never started).
    bool isRunEnded() const { return m_runEnded.load(std::memory_order_acquire); }
    void setRunEnded(bool ended) { m_runEnded.store(ended, std::memory_order_release); }

private:
    //! Marks each hand-over of the baton (taken or given up) with an
    //! acquire-release step on one atomic, so that the order the mutex
    //! gives is also visible to thread checkers that cannot see inside it.
    void fence() { m_fence.fetch_add(1, std::memory_order_acq_rel); }

    QMutex m_baton;                     //!< held by whichever side works on the buffers
    QWaitCondition* m_pieceReady;       //!< owned; generator -> supplier: piece ready or done
    QWaitCondition* m_continueGenerate; //!< owned; supplier -> generator: go on
    quint64 m_handOvers = 0;            //!< baton; pieces handed over (wait predicate)
    quint64 m_resumes = 0;              //!< baton; requests to go on (wait predicate)
    bool m_walking = false;             //!< baton; the thread has not yet finished its walk
    bool m_supplierHolds = false;       //!< supplier thread only
    std::atomic<unsigned> m_fence{0};   //!< see fence()
    std::atomic<bool> m_runEnded{true}; //!< the thread's last access is over
};

} // namespace Print
