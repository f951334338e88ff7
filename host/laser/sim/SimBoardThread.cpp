// The simulated board's own thread: takes held pieces, runs them through the
// motion model in scaled time, asks for documents while marking and delivers
// results and requests outside its lock. Commands and controls are in
// SimBoard.cpp; both sides share the state and the mutex of SimBoard.h.
#include "laser/sim/SimBoard.h"

#include "laser/CmdRequestDocWin.h"
#include "laser/CmdRequestPrintResultWin.h"

#include <algorithm>
#include <cmath>

namespace Laser {
namespace Sim {

namespace {

constexpr double kSleepChunkUs = 1000.0;   // model time is slept in chunks of at least 1 ms
constexpr int kMinRepeatPauseMs = 1;       // real pause between repeats, so time factor 0 never spins

} // namespace

// A factor of 0 gives a zero duration; 200 ms at factor 0.5 gives 100 ms.
SimBoard::Clock::duration SimBoard::scaledMs(int ms) const
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(ms * m_timeFactor));
}

// Start mode 4 repeats on its own, modes 1 and 2 only when standalone, and any other mode never.
// Repeats still pass gatesOpen(), so in mode 1 each one uses up a trigger.
bool SimBoard::repeatAllowed() const
{
    if (!m_repeatPiece)
        return false;
    return m_startMode == 4 || (m_standalone && (m_startMode == 1 || m_startMode == 2));
}

bool SimBoard::gatesOpen(Clock::time_point now) const
{
    // Forbid, alarm, pause and trigger hold back only the start of a document; one already begun
    // is carried through its remaining pieces.
    if (m_inDocument)
        return true;
    if ((m_keys & kKeyForbid) || m_laserStatus != 0 || now < m_nextStartAllowed)
        return false;
    return m_startMode != 1 || m_pendingTriggers > 0;
}

void SimBoard::updateStarving(Clock::time_point now)
{
    // Time behind a closed gate (forbid, alarm, pause, no trigger) is not starvation: only a board
    // that could mark at once and has no data counts.
    const bool starving = m_marking && !m_executing && m_pieces.isEmpty() && !repeatAllowed() && gatesOpen(now);
    if (starving && !m_starvedSince) {
        m_starvedSince = now;
    } else if (!starving && m_starvedSince) {
        addStarvedWait(std::chrono::duration_cast<std::chrono::microseconds>(now - *m_starvedSince).count());
        m_starvedSince.reset();
    }
}

void SimBoard::maybeRequest(Clock::time_point now)
{
    if (!m_marking || m_pieces.size() >= kMaxHeldPieces)
        return;
    // While two pieces are held the early return leaves m_requestNow set, so the request goes out
    // as soon as a place is free.
    if (m_requestNow || now - m_lastRequest >= std::chrono::milliseconds(m_requestPeriodMs)) {
        m_outgoing.append(Outgoing{false, PrintResultData(), m_serial});
        m_lastRequest = now;
        m_requestNow = false;
    }
}

// The lock is released around each listener call, so any guarded state may differ on return, and
// callers must check m_quit and m_abortPiece again. Entries queued meanwhile are sent by the same
// loop; once m_quit is set the rest stay unsent.
void SimBoard::deliverOutgoing(std::unique_lock<std::mutex>& lock)
{
    while (!m_outgoing.isEmpty() && !m_quit) {
        const Outgoing out = m_outgoing.takeFirst();
        // Listeners run in this thread without the board lock: they may send.
        m_delivering = true;
        lock.unlock();
        const bool delivered = out.isResult ? CmdRequestPrintResultWin::post(out.result)
                                            : CmdRequestDocWin::post(out.serial);
        lock.lock();
        m_delivering = false;
        if (delivered) {
            if (out.isResult)
                ++m_stats.resultRecords;
            else
                ++m_stats.documentRequests;
        }
    }
    m_changed.notify_all();
}

void SimBoard::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        // Cleared before delivery, because a kick that arrives while a listener runs unlocked must
        // survive to end the wait below at once.
        m_kick = false;
        deliverOutgoing(lock);
        if (m_quit)
            break;
        if (startNextPiece(lock))
            continue;
        Clock::time_point now = Clock::now();
        maybeRequest(now);
        if (!m_outgoing.isEmpty())
            continue;
        updateStarving(now);

        // Sleep until the next request is due, the next start is allowed, or new work.
        Clock::time_point until = m_lastRequest + std::chrono::milliseconds(m_requestPeriodMs);
        if (m_marking && m_nextStartAllowed > now)
            until = std::min(until, m_nextStartAllowed);
        // With two pieces held no request goes out and the due time slips into the past, which
        // would make this loop spin. If the last request was 12 ms ago with a 5 ms period, the
        // thread sleeps 5 ms from now instead.
        if (!m_marking || until <= now)
            until = now + std::chrono::milliseconds(m_requestPeriodMs);
        m_idle = true;
        m_changed.notify_all();
        m_wake.wait_until(lock, until, [this] { return m_quit || m_kick; });
        m_idle = false;
        // Closes a wait right at wake-up, so listener time in the next deliverOutgoing() is not
        // counted as starvation.
        updateStarving(Clock::now());
    }
    if (m_starvedSince) {
        addStarvedWait(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - *m_starvedSince).count());
        m_starvedSince.reset();
    }
}

void SimBoard::addStarvedWait(qint64 us)
{
    // Waits of 300 and 200 us give firstStarvedUs 300, starvedUs 500 and starvedWaits 2.
    if (m_stats.starvedWaits++ == 0)
        m_stats.firstStarvedUs = us;
    m_stats.starvedUs += us;
}

// Returns true when a piece was run, even if aborted, so that run() delivers its results before it
// thinks of sleeping. The candidate is a copy because m_pieces can change whenever the lock is
// released during marking.
bool SimBoard::startNextPiece(std::unique_lock<std::mutex>& lock)
{
    if (!m_marking)
        return false;
    const Clock::time_point now = Clock::now();
    bool repeat = false;
    HeldPiece candidate;
    if (!m_pieces.isEmpty()) {
        candidate = m_pieces.first();
    } else if (repeatAllowed()) {
        candidate = *m_repeatPiece;
        repeat = true;
    } else {
        return false;
    }
    const bool startsDocument = candidate.info.isDocumentStart() && !m_inDocument;
    if (startsDocument) {
        if (!gatesOpen(now))
            return false;
        // gatesOpen() has just seen a pending trigger, so the count cannot drop below zero.
        if (m_startMode == 1)
            --m_pendingTriggers;
        m_inDocument = true;
        m_documentModelUs = 0.0;
    }
    if (repeat)
        m_pieces.prepend(candidate);  // held again while it is marked
    // Must follow the prepend: the list is then non-empty for a repeat too, which ends any open
    // wait before marking begins.
    updateStarving(now);
    m_executing = true;
    m_abortPiece = false;
    executePiece(lock, candidate.info);
    m_executing = false;
    // An aborted piece is neither taken from the list here nor counted as a document.
    if (m_abortPiece || m_quit) {
        m_abortPiece = false;
        m_changed.notify_all();
        return true;
    }
    // Relies on the marked piece still being first: whoever removes it during marking must set
    // m_abortPiece.
    const HeldPiece done = m_pieces.takeFirst();
    if (done.info.isDocumentEnd())
        finishDocument(done);
    // A place is free now, so the next request skips the period, unless finishDocument() has just
    // ended the run.
    m_requestNow = m_marking;
    m_changed.notify_all();
    return true;
}

void SimBoard::executePiece(std::unique_lock<std::mutex>& lock, const FlatPieceInfo& info)
{
    double pendingUs = 0.0;  // scaled model time not yet slept
    QVector<SimStroke> strokes;
    // Without a field to keep, the motion model traces nothing.
    QVector<SimStroke>* trace = m_keepStrokes ? &strokes : nullptr;
    for (const FlatSegmentInfo& segment : info.segments) {
        // A marking count of 0 still marks once.
        const int passes = std::clamp(segment.layer.markingCount, 1, SimPieceExecutor::kMaxMarkingPasses);
        for (int pass = 0; pass < passes; ++pass) {
            m_executor.beginSegment(segment.layer);
            for (const FlatRecordInfo& record : segment.records) {
                strokes.clear();
                const double us = m_executor.execute(record, trace);
                for (SimStroke& stroke : strokes)
                    stroke.spotUm = segment.layer.dotDiameter;
                appendStrokes(strokes);
                ++m_stats.records;
                m_documentModelUs += us;
                pendingUs += us * m_timeFactor;
                // At factor 1, records of 400 us each sleep after the third, for 1200 us. At
                // factor 0 nothing accumulates, so the lock is held for the whole piece.
                if (pendingUs >= kSleepChunkUs) {
                    sleepModel(lock, pendingUs);
                    pendingUs = 0.0;
                }
                if (m_abortPiece || m_quit)
                    return;
            }
            const double us = m_executor.endSegment();
            m_documentModelUs += us;
            pendingUs += us * m_timeFactor;
        }
    }
    if (pendingUs > 0.0)
        sleepModel(lock, pendingUs);
}

void SimBoard::sleepModel(std::unique_lock<std::mutex>& lock, double scaledUs)
{
    // The deadline is fixed once, so time spent in listeners counts towards the sleep instead of
    // lengthening it.
    const Clock::time_point until = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::micro>(scaledUs));
    while (!m_quit && !m_abortPiece) {
        // Records and requests still go out while a long piece is marked.
        maybeRequest(Clock::now());
        if (!m_outgoing.isEmpty())
            deliverOutgoing(lock);
        if (m_quit || m_abortPiece)
            return;
        // Waits at most one request period at a time, so maybeRequest() keeps being called during
        // a long sleep.
        const Clock::time_point next = std::min(until, Clock::now() + std::chrono::milliseconds(m_requestPeriodMs));
        if (m_wake.wait_until(lock, next, [this] { return m_quit || m_abortPiece || !m_outgoing.isEmpty(); }))
            continue;
        if (Clock::now() >= until)
            return;
    }
}

void SimBoard::finishDocument(const HeldPiece& piece)
{
    const Clock::time_point now = Clock::now();
    // Ends count from the first stroke, including released ones: 100 released and 40 held give
    // 140, and later releases do not shift it.
    m_documentEnds.append(m_strokeBase + m_strokes.size());
    ++m_stats.documents;
    ++m_printCount;
    ++m_runCount;
    m_lastPrintTimeMs = static_cast<int>(std::lround(m_documentModelUs / 1000.0));
    m_stats.modelTimeMs += m_lastPrintTimeMs;
    m_documentModelUs = 0.0;
    m_inDocument = false;
    // Only a document that fits in one piece can be repeated from a single held copy. This must be
    // settled before repeatAllowed() is asked below.
    if (piece.info.multiPiece == 0)
        m_repeatPiece = piece;
    else
        m_repeatPiece.reset();
    Clock::duration pause = m_startMode == 2 ? scaledMs(m_intervalMs) : Clock::duration::zero();
    if (m_pieces.isEmpty() && repeatAllowed())
        pause = std::max<Clock::duration>(pause, std::chrono::milliseconds(kMinRepeatPauseMs));
    m_nextStartAllowed = now + pause;
    queueResult();
    // With a total of 3, the third document switches marking off and drops a piece already
    // waiting; its result is queued before that and still goes out.
    if (m_printTotal > 0 && m_runCount >= m_printTotal) {
        m_marking = false;
        m_pieces.clear();
        m_repeatPiece.reset();
    }
}

} // namespace Sim
} // namespace Laser
