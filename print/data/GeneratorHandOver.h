#pragma once
#include <QMutex>

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>

class QWaitCondition;

namespace Print {

//! The baton and the two wait conditions through which a supplier and its
//! generator thread take turns: whoever holds the baton works on the
//! generator's buffers, the other side waits.
//!
//! Threads and locks: the supplier takes the baton in take() and hands it
//! over only inside continueAndWait() (waiting on pieceReady); the generator
//! thread holds it from beginRun() to endRun() except while it waits in
//! handOver() (on continueGenerate). A side gives the baton up before it
//! wakes the other, so the woken side does not wake into a held mutex; the
//! generator looks at the supplier's counter for a short while before it
//! sleeps, as the answer usually comes sooner than a sleep and its wake-up
//! would take.
//! Both waits loop on counters that change only under the baton, so a
//! spurious wake-up never lets a side run early and no wake-up is lost; the
//! counters are atomic for the looks without the baton. m_supplierHolds
//! belongs to the supplier's thread; m_runEnded is atomic. The object
//! takes whole cache lines of its own: the side that looks at the counters
//! must not pull the line of the writer's buffers away from it.
class alignas(64) GeneratorHandOver {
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
    //! continueAndWait() in two halves, for a supplier that works on other
    //! things while the generator makes the piece: letGo() lets it go on
    //! (false when continueAndWait would return at once), waitHandedOver()
    //! then waits as continueAndWait does. In between the supplier's side
    //! touches neither the generator nor its buffers.
    bool letGo();
    void waitHandedOver();

    // ---- Generator thread ----
    //! Takes the baton for the whole run.
    void beginRun();
    //! Wakes the supplier and waits until it lets the generator go on.
    void handOver();
    //! Ends the walk, gives the baton up and wakes the supplier; the last
    //! access of the thread to this object.
    void endRun();

    // ---- Run state ----
    //! A walk is in progress (set under the baton).
    bool isWalking() const { return m_walking.load(std::memory_order_acquire); }
    void setWalking(bool walking) { m_walking.store(walking, std::memory_order_release); }
    //! The thread has made its last access (or was never started).
    bool isRunEnded() const { return m_runEnded.load(std::memory_order_acquire); }
    void setRunEnded(bool ended) { m_runEnded.store(ended, std::memory_order_release); }

private:
    //! Marks each hand-over of the baton (taken or given up) with an
    //! acquire-release step on one atomic, so that the order the mutex
    //! gives is also visible to thread checkers that cannot see inside it.
    void fence() { m_fence.fetch_add(1, std::memory_order_acq_rel); }
    //! Without the baton: looks at the other side's answer until `answered`
    //! holds or `look` has passed; then takes the baton and sleeps on
    //! `condition` until it holds.
    template <typename Answered>
    void waitFor(QWaitCondition* condition, std::chrono::microseconds look, Answered answered);

    QMutex m_baton;                       //!< held by whichever side works on the buffers
    std::unique_ptr<QWaitCondition> m_pieceReady;       //!< generator -> supplier: piece ready or done
    std::unique_ptr<QWaitCondition> m_continueGenerate; //!< supplier -> generator: go on
    std::atomic<quint64> m_handOvers{0};  //!< changed under the baton; pieces handed over
    std::atomic<quint64> m_resumes{0};    //!< changed under the baton; requests to go on
    std::atomic<bool> m_walking{false};   //!< changed under the baton; the walk is not over
    bool m_supplierHolds = false;         //!< supplier thread only
    quint64 m_letGoSeen = 0;              //!< supplier thread only: hand-overs seen at letGo()
    std::atomic<unsigned> m_fence{0};     //!< see fence()
    std::atomic<bool> m_runEnded{true};   //!< the thread's last access is over
};

} // namespace Print
