#pragma once

#include "core/fill/RingGeometry.h"

#include <memory>
#include <mutex>

namespace Fill {

// The steps of one contour-ring fill on several threads. The ring chain
// (each ring the one before moved in) is the only serial part and runs on
// the calling thread; the centre pieces go to the shared fill workers as
// soon as their rings exist. The calling thread takes the paths in the
// order of a fill done on one thread (centre piece 0, ring 1, centre piece
// 1, ring 2, ...); while the next one is not ready it advances the chain or
// runs queued steps itself, so the fill never depends on a free worker.
//
// Used by one thread, the one that made it. The workers share the steps'
// state (guarded by its mutex) and keep it alive while they run, so
// destroying a RingSteps early only cancels what is still queued.
class RingSteps
{
public:
    // lastStep: the chain ends after that step even if rings remain.
    RingSteps(ClipperLib::Paths shape, const RingGeometry::Lengths& lengths, int threads, int lastStep);
    ~RingSteps();
    RingSteps(const RingSteps&) = delete;
    RingSteps& operator=(const RingSteps&) = delete;

    // The next paths to report, null after the last. Valid until the next
    // call. A step that failed throws here, where a fill on one thread
    // would have thrown, after the same paths.
    const ClipperLib::Paths* next();

private:
    struct State;
    void advanceChain(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<State> m_state;
    const int m_lastStep;
    int m_chain = 0;            // next chain step to run
    bool m_chainEnded = false;
    int m_emit = 0;             // step whose centre piece, then next ring, come next
    bool m_ringNext = false;    // the centre piece of m_emit went out
    bool m_ended = false;
};

}  // namespace Fill
