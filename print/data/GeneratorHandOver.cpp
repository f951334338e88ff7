#include "print/data/GeneratorHandOver.h"

#include <QWaitCondition>

#include <chrono>

namespace Print {

namespace {

//! How long the generator looks for the supplier's answer to a hand-over
//! before it sleeps: the supplier answers within a few microseconds, while
//! a sleep costs a wake-up of tens of microseconds on a busy machine. The
//! supplier does not look: a piece takes about a hundred microseconds to
//! write, and a side spinning beside the writer slows it down (a shared
//! core, the memory traffic) by more than its own wake-up costs.
constexpr std::chrono::microseconds GeneratorLook(100);

inline void relaxCpu()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

GeneratorHandOver::GeneratorHandOver()
    : m_pieceReady(new QWaitCondition())
    , m_continueGenerate(new QWaitCondition())
{
}

GeneratorHandOver::~GeneratorHandOver() = default;

template <typename Answered>
void GeneratorHandOver::waitFor(QWaitCondition* condition, std::chrono::microseconds look, Answered answered)
{
    const auto lookEnd = std::chrono::steady_clock::now() + look;
    // Pauses only, which leave a shared core's resources to the other
    // hardware thread. No yields: on a loaded machine a yield hands the core
    // to another process for a whole time slice, while a sleeper that is
    // woken gets it back at once.
    for (int i = 1; look.count() > 0 && !answered(); ++i) {
        relaxCpu();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= lookEnd)
            break;
    }
    m_baton.lock();
    while (!answered())
        condition->wait(&m_baton);
    fence();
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
    m_resumes.fetch_add(1, std::memory_order_acq_rel);
    m_supplierHolds = false;
    fence();
    m_baton.unlock();
    m_continueGenerate->wakeAll();
}

void GeneratorHandOver::wakeGenerator()
{
    m_continueGenerate->wakeAll();
}

void GeneratorHandOver::continueAndWait()
{
    if (letGo())
        waitHandedOver();
}

bool GeneratorHandOver::letGo()
{
    if (!m_supplierHolds || !isWalking())
        return false;
    m_letGoSeen = m_handOvers.load(std::memory_order_acquire);
    m_resumes.fetch_add(1, std::memory_order_acq_rel);
    fence();
    m_baton.unlock();
    m_continueGenerate->wakeAll();
    return true;
}

void GeneratorHandOver::waitHandedOver()
{
    const quint64 seen = m_letGoSeen;
    waitFor(m_pieceReady.get(), std::chrono::microseconds(0), [this, seen] {
        return !isWalking() || m_handOvers.load(std::memory_order_acquire) != seen;
    });
}

void GeneratorHandOver::beginRun()
{
    m_baton.lock();
    fence();
}

void GeneratorHandOver::handOver()
{
    const quint64 seen = m_resumes.load(std::memory_order_acquire);
    m_handOvers.fetch_add(1, std::memory_order_acq_rel);
    fence();
    m_baton.unlock();
    m_pieceReady->wakeAll();
    waitFor(m_continueGenerate.get(), GeneratorLook,
            [this, seen] { return m_resumes.load(std::memory_order_acquire) != seen; });
}

void GeneratorHandOver::endRun()
{
    m_walking.store(false, std::memory_order_release);
    QWaitCondition* pieceReady = m_pieceReady.get();
    fence();
    m_baton.unlock();
    pieceReady->wakeAll();
    // Whoever sees this may reuse or delete the generator.
    setRunEnded(true);
}

} // namespace Print
