#include "print/data/GeneratorHandOver.h"

#include <chrono>
#include <thread>

namespace Print {

namespace {

//! How long a side spins for the other's answer before it sleeps: a hand-over
//! answered at once takes a few microseconds, while a sleep costs a wake-up
//! on each side, tens of microseconds on a busy machine.
constexpr std::chrono::microseconds SpinBeforeSleep(200);

inline void relaxCpu()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

void GeneratorHandOver::advance(std::atomic<quint64>& counter, std::condition_variable& signal)
{
    {
        std::lock_guard<std::mutex> lock(m_signalLock);
        counter.fetch_add(1, std::memory_order_acq_rel);
    }
    signal.notify_all();
}

template <typename Done>
void GeneratorHandOver::waitUntil(std::condition_variable& signal, Done done)
{
    const auto spinEnd = std::chrono::steady_clock::now() + SpinBeforeSleep;
    for (int i = 0; !done(); ++i) {
        if (i < 64)
            relaxCpu();
        else
            std::this_thread::yield();
        if ((i & 7) == 7 && std::chrono::steady_clock::now() >= spinEnd) {
            std::unique_lock<std::mutex> lock(m_signalLock);
            signal.wait(lock, done);
            return;
        }
    }
}

void GeneratorHandOver::take()
{
    if (m_supplierHolds)
        return;
    m_baton.lock();
    fence();
    m_supplierHolds = true;
}

void GeneratorHandOver::release()
{
    if (!m_supplierHolds)
        return;
    m_supplierHolds = false;
    fence();
    m_baton.unlock();
    advance(m_resumes, m_continueGenerate);
}

void GeneratorHandOver::wakeGenerator()
{
    {
        std::lock_guard<std::mutex> lock(m_signalLock);
    }
    m_continueGenerate.notify_all();
}

void GeneratorHandOver::setWalking(bool walking)
{
    std::lock_guard<std::mutex> lock(m_signalLock);
    m_walking.store(walking, std::memory_order_release);
}

void GeneratorHandOver::continueAndWait()
{
    if (!m_supplierHolds || !isWalking())
        return;
    const quint64 seen = m_handOvers.load(std::memory_order_acquire);
    fence();
    m_baton.unlock();
    advance(m_resumes, m_continueGenerate);
    waitUntil(m_pieceReady, [this, seen] {
        return !isWalking() || m_handOvers.load(std::memory_order_acquire) != seen;
    });
    m_baton.lock();
    fence();
}

void GeneratorHandOver::beginRun()
{
    m_baton.lock();
    fence();
}

void GeneratorHandOver::handOver()
{
    const quint64 seen = m_resumes.load(std::memory_order_acquire);
    fence();
    m_baton.unlock();
    advance(m_handOvers, m_pieceReady);
    waitUntil(m_continueGenerate,
              [this, seen] { return m_resumes.load(std::memory_order_acquire) != seen; });
    m_baton.lock();
    fence();
}

void GeneratorHandOver::endRun()
{
    // The walk ends before the baton is given up: whoever takes it next
    // sees no walk in progress.
    setWalking(false);
    fence();
    m_baton.unlock();
    m_pieceReady.notify_all();
    // Whoever sees this may reuse or delete the generator.
    setRunEnded(true);
}

} // namespace Print
