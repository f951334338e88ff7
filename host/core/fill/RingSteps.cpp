#include "core/fill/RingSteps.h"

#include "core/fill/FillWorkers.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <utility>
#include <vector>

namespace Fill {

namespace {

// One result of a step: made once, by one thread, then only read.
struct Slot {
    enum Status { Waiting, Queued, Done, Failed };
    ClipperLib::Paths paths;
    Status status = Waiting;
    std::exception_ptr error;  // when Failed
};

// A ring and what is made from it. The ring is written before the step is
// published and is only read after.
struct Step {
    enum Next { Unknown, Empty, Made, Failed };
    ClipperLib::Paths ring;
    Slot coarse;
    Slot half;
    Slot covered;  // the coarse next ring moved back out
    Slot centre;
    Next next = Unknown;  // the chain's result for this ring
};

// Frees the paths of a step that is no longer read.
void release(Step* step)
{
    for (ClipperLib::Paths* paths : {&step->ring, &step->coarse.paths, &step->half.paths, &step->covered.paths,
                                     &step->centre.paths})
        ClipperLib::Paths().swap(*paths);
}

enum class Kind { Coarse, Half, Covered, Centre };

struct Task {
    Kind kind;
    int step;
};

}  // namespace

// Shared by the owner and the worker runs it posted. Everything but the
// constants is guarded by mutex; a slot's paths and a step's ring are read
// without it once their status says they are made.
struct RingSteps::State : std::enable_shared_from_this<RingSteps::State>
{
    State(const RingGeometry::Lengths& l, int workers)
        : lengths(l)
        , maxRunners(workers)
    {
    }

    const RingGeometry::Lengths lengths;
    const int maxRunners;  // worker runs of this fill at once

    std::mutex mutex;
    std::condition_variable changed;         // a slot finished or a task was queued
    std::vector<std::unique_ptr<Step>> steps;  // appended by the owner only
    std::deque<Task> ready;
    int runners = 0;
    bool cancelled = false;
    std::exception_ptr chainError;

    static Slot& slotOf(Step& step, Kind kind)
    {
        switch (kind) {
        case Kind::Coarse: return step.coarse;
        case Kind::Half: return step.half;
        case Kind::Covered: return step.covered;
        case Kind::Centre: break;
        }
        return step.centre;
    }

    static void fail(Slot& slot, const std::exception_ptr& error)
    {
        slot.status = Slot::Failed;
        slot.error = error;
    }

    // Lock held.
    void queue(Kind kind, int k)
    {
        if (cancelled)
            return;
        slotOf(*steps[k], kind).status = Slot::Queued;
        ready.push_back({kind, k});
        changed.notify_all();  // the owner may be waiting to run it itself
        if (runners < maxRunners) {
            ++runners;
            FillWorkers::instance().post([self = shared_from_this()] { self->work(); });
        }
    }

    // Queues or settles whatever of step k its finished inputs allow. Lock held.
    void schedule(int k)
    {
        Step& s = *steps[k];
        if (s.half.status == Slot::Waiting) {
            if (s.coarse.status == Slot::Done)
                queue(Kind::Half, k);
            else if (s.coarse.status == Slot::Failed)
                fail(s.half, s.coarse.error);
        }
        if (s.centre.status != Slot::Waiting)
            return;
        if (s.half.status == Slot::Failed) {
            fail(s.centre, s.half.error);
            return;
        }
        if (s.half.status != Slot::Done)
            return;
        if (s.half.paths.empty() || s.next == Step::Empty) {
            s.centre.paths = std::move(s.half.paths);
            s.centre.status = Slot::Done;
            changed.notify_all();
            return;
        }
        if (s.next != Step::Made)
            return;
        const Step& following = *steps[k + 1];
        if (s.covered.status == Slot::Waiting) {
            if (following.coarse.status == Slot::Done)
                queue(Kind::Covered, k);
            else if (following.coarse.status == Slot::Failed)
                fail(s.covered, following.coarse.error);
        }
        if (s.covered.status == Slot::Done)
            queue(Kind::Centre, k);
        else if (s.covered.status == Slot::Failed)
            fail(s.centre, s.covered.error);
    }

    // Runs the first ready task with the lock released. Lock held, ready
    // not empty.
    void runOne(std::unique_lock<std::mutex>& lock)
    {
        const Task task = ready.front();
        ready.pop_front();
        Step* step = steps[task.step].get();
        const Step* following = task.kind == Kind::Covered ? steps[task.step + 1].get() : nullptr;
        lock.unlock();
        ClipperLib::Paths out;
        std::exception_ptr error;
        try {
            switch (task.kind) {
            case Kind::Coarse:
                out = RingGeometry::coarseCopy(step->ring, lengths);
                break;
            case Kind::Half:
                out = RingGeometry::halfRing(step->coarse.paths, lengths, task.step);
                break;
            case Kind::Covered:
                out = RingGeometry::coveredBy(following->coarse.paths, lengths, task.step);
                break;
            case Kind::Centre:
                out = RingGeometry::centreRest(step->half.paths, step->covered.paths, lengths);
                break;
            }
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        Slot& slot = slotOf(*step, task.kind);
        if (error) {
            fail(slot, error);
        } else {
            slot.paths = std::move(out);
            slot.status = Slot::Done;
        }
        schedule(task.step);
        if (task.kind == Kind::Coarse && task.step > 0)
            schedule(task.step - 1);
        changed.notify_all();
    }

    // One worker run: ready tasks until there are none.
    void work()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!cancelled && !ready.empty())
            runOne(lock);
        --runners;
    }
};

RingSteps::RingSteps(ClipperLib::Paths shape, const RingGeometry::Lengths& lengths, int threads, int lastStep)
    : m_state(std::make_shared<State>(lengths, std::max(0, threads - 1)))
    , m_lastStep(lastStep)
{
    auto first = std::make_unique<Step>();
    first->ring = std::move(shape);
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->steps.push_back(std::move(first));
    m_state->queue(Kind::Coarse, 0);
}

RingSteps::~RingSteps()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->cancelled = true;
    m_state->ready.clear();
}

const ClipperLib::Paths* RingSteps::next()
{
    State& st = *m_state;
    std::unique_lock<std::mutex> lock(st.mutex);
    for (;;) {
        if (m_ended)
            return nullptr;
        Step& step = *st.steps[m_emit];
        if (m_ringNext) {
            // The centre piece of step m_emit went out, so its chain result
            // is known and nothing reads the step any more.
            if (step.next == Step::Empty) {
                m_ended = true;
                return nullptr;
            }
            release(&step);
            ++m_emit;
            m_ringNext = false;
            return &st.steps[m_emit]->ring;
        }
        if (m_emit > m_lastStep) {
            m_ended = true;
            return nullptr;
        }
        // A fill on one thread makes the next ring before the centre piece.
        if (step.next == Step::Failed)
            std::rethrow_exception(st.chainError);
        if (step.next != Step::Unknown) {
            if (step.centre.status == Slot::Failed)
                std::rethrow_exception(step.centre.error);
            if (step.centre.status == Slot::Done) {
                m_ringNext = true;
                return &step.centre.paths;
            }
        }
        if (!m_chainEnded)
            advanceChain(lock);
        else if (!st.ready.empty())
            st.runOne(lock);
        else
            st.changed.wait(lock);
    }
}

// Runs chain step m_chain with the lock released. Lock held.
void RingSteps::advanceChain(std::unique_lock<std::mutex>& lock)
{
    State& st = *m_state;
    const int k = m_chain;
    const Step* from = st.steps[k].get();
    lock.unlock();
    std::unique_ptr<Step> made;
    std::exception_ptr error;
    try {
        ClipperLib::Paths ring = RingGeometry::insetPaths(from->ring, RingGeometry::stepDepth(st.lengths, k),
                                                          st.lengths.arcTolerance);
        if (!ring.empty()) {
            made = std::make_unique<Step>();
            made->ring = std::move(ring);
        }
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    Step& s = *st.steps[k];
    if (error) {
        s.next = Step::Failed;
        st.chainError = error;
        m_chainEnded = true;
    } else if (!made) {
        s.next = Step::Empty;
        m_chainEnded = true;
    } else {
        s.next = Step::Made;
        st.steps.push_back(std::move(made));
        st.queue(Kind::Coarse, k + 1);
    }
    ++m_chain;
    if (m_chain > m_lastStep)
        m_chainEnded = true;
    st.schedule(k);
}

}  // namespace Fill
