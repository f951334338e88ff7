#pragma once
#include <QMutex>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Print {

//! The baton and the two signals through which a supplier and its
//! generator thread take turns: whoever holds the baton works on the
//! generator's buffers, the other side waits.
//!
//! Threads and locks: the supplier takes the baton in take() and hands it
//! over only inside continueAndWait(); the generator thread holds it from
//! beginRun() to endRun() except while it waits in handOver(). A side gives
//! the baton up before it signals the other, so the woken side never wakes
//! into a held mutex, and it waits a few microseconds before it sleeps, as
//! the other side's answer usually comes sooner than a sleep and its wake-up
//! would take. Both waits test counters that only grow, so a spurious
//! wake-up never lets a side run early. m_supplierHolds belongs to the
//! supplier's thread; the counters, m_walking and m_runEnded are atomic and
//! change under m_signalLock, which the sleeping side tests them under.
class GeneratorHandOver {
public:
    GeneratorHandOver() = default;

    GeneratorHandOver(const GeneratorHandOver&) = delete;
    GeneratorHandOver& operator=(const GeneratorHandOver&) = delete;

    // ---- Supplier side ----
    bool supplierHolds() const { return m_supplierHolds; }
    //! Takes the baton unless the supplier already holds it.
    void take();
    //! Gives the baton up (when held), letting a paused generator go on.
    void release();
    //! Wakes a generator waiting in handOver().
    void wakeGenerator();
    //! Lets the generator go on and waits until it has handed over the next
    //! piece or ended its walk; returns at once without the baton or without
    //! a walk in progress.
    void continueAndWait();

    // ---- Generator thread ----
    //! Takes the baton for the whole run.
    void beginRun();
    //! Gives the baton to the supplier and waits until it lets the
    //! generator go on.
    void handOver();
    //! Ends the walk, gives the baton up and wakes the supplier; the last
    //! access of the thread to this object.
    void endRun();

    // ---- Run state ----
    //! A walk is in progress.
    bool isWalking() const { return m_walking.load(std::memory_order_acquire); }
    void setWalking(bool walking);
    //! The thread has made its last access (or was never started).
    bool isRunEnded() const { return m_runEnded.load(std::memory_order_acquire); }
    void setRunEnded(bool ended) { m_runEnded.store(ended, std::memory_order_release); }

private:
    //! Marks each hand-over of the baton (taken or given up) with an
    //! acquire-release step on one atomic, so that the order the mutex
    //! gives is also visible to thread checkers that cannot see inside it.
    void fence() { m_fence.fetch_add(1, std::memory_order_acq_rel); }
    //! Adds one to `counter` under the signal lock and wakes `signal`.
    void advance(std::atomic<quint64>& counter, std::condition_variable& signal);
    //! Waits until `done()` holds: a short spin, then a sleep on `signal`.
    template <typename Done>
    void waitUntil(std::condition_variable& signal, Done done);

    QMutex m_baton;                            //!< held by whichever side works on the buffers
    std::mutex m_signalLock;                   //!< orders the counters with the sleeps below
    std::condition_variable m_pieceReady;      //!< generator -> supplier: piece ready or done
    std::condition_variable m_continueGenerate; //!< supplier -> generator: go on
    std::atomic<quint64> m_handOvers{0};       //!< pieces handed over (wait predicate)
    std::atomic<quint64> m_resumes{0};         //!< requests to go on (wait predicate)
    std::atomic<bool> m_walking{false};        //!< the thread has not yet finished its walk
    bool m_supplierHolds = false;              //!< supplier thread only
    std::atomic<unsigned> m_fence{0};          //!< see fence()
    std::atomic<bool> m_runEnded{true};        //!< the thread's last access is over
};

} // namespace Print
