/*
 * Remembers the path steps that a fill produced and plays them back when the same polygons and
 * fill data come again. fill() looks the input up under m_mutex, then replays a ready entry, waits
 * for one still being made, or inserts its own and has compute() make it; prepare() inserts and
 * makes one without a handler. An entry joins the list before the lock is released, so other
 * threads find it while it is unfinished. compute() records without the lock, then publishes or
 * removes the entry under it and wakes the waiters. Neither the generator nor the handler is
 * called with the mutex held.
 */
#include "print/data/FillResultCache.h"

#include "core/fill/FillHandleInterface.h"
#include "core/fill/FillPathGenerator.h"

#include <QHash>

#include <chrono>
#include <cstring>

namespace Print {

namespace {

// Every field of the fill data is part of the key; a field added to it must
// be added to sameData() and dataHash() too.
static_assert(sizeof(Fill::FillData) == 56, "a new fill data field must join the fill cache key");

// Compares bits, not values: 0.0 and -0.0 differ here, while a NaN matches a NaN of the same bits.
// This agrees with keyHash(), which hashes the same bytes.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

bool sameData(const Fill::FillData& a, const Fill::FillData& b)
{
    return a.enable() == b.enable() && sameBits(a.spacing(), b.spacing()) && sameBits(a.rotateAngle(), b.rotateAngle())
        && a.loopType() == b.loopType() && a.overralCalcType() == b.overralCalcType()
        && a.repeatCount() == b.repeatCount() && a.autoRotate() == b.autoRotate()
        && sameBits(a.autoRotateAngle(), b.autoRotateAngle()) && sameBits(a.edgeOffset(), b.edgeOffset());
}

bool samePolygons(const Core::PolygonList& a, const Core::PolygonList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const QPolygonF& p = a.at(i);
        const QPolygonF& q = b.at(i);
        if (p.size() != q.size())
            return false;
        // Polygons that share one buffer need no comparison. The sizes are known to be equal by
        // now, so the byte count holds for both sides.
        if (p.constData() != q.constData()
            && std::memcmp(p.constData(), q.constData(), sizeof(QPointF) * size_t(p.size())) != 0)
            return false;
    }
    return true;
}

// Equal input must give an equal hash, so the fields compared in sameData() are hashed here too.
// The reverse is not needed, as findLocked() compares the full input after a hash match.
size_t keyHash(const Core::PolygonList& polygons, const Fill::FillData& data)
{
    size_t h = qHash(polygons.size());
    for (const QPolygonF& p : polygons)
        h = h * 31 + qHashBits(p.constData(), sizeof(QPointF) * size_t(p.size()));
    const double doubles[] = {data.spacing(), data.rotateAngle(), data.autoRotateAngle(), data.edgeOffset()};
    h = h * 31 + qHashBits(doubles, sizeof(doubles));
    const int ints[] = {data.enable(), data.loopType(), data.overralCalcType(), data.repeatCount(), data.autoRotate()};
    return h * 31 + qHashBits(ints, sizeof(ints));
}

} // namespace

// The polygons, data and hash are set before the entry joins the list and stay unchanged, so
// compute() can read them without the lock; ready changes under m_mutex.
struct FillResultCache::Entry {
    Core::PolygonList polygons;
    Fill::FillData data;
    size_t hash = 0;
    bool ready = false;      //!< steps hold the whole fill
    std::vector<Step> steps; //!< written by its maker until ready, then read-only
};

//! Records a fill's paths and passes them on to the real handler, if any.
class FillResultCache::Recorder : public Fill::FillHandleInterface {
public:
    Recorder(Fill::FillHandleInterface* forward, const std::atomic<bool>* cancelled, std::vector<Step>* steps,
             qsizetype limit)
        : m_forward(forward), m_cancelled(cancelled), m_steps(steps), m_limit(limit)
    {
    }

    bool isFillInterrupted() override
    {
        const bool stop = (m_cancelled && m_cancelled->load()) || (m_forward && m_forward->isFillInterrupted());
        // Stays set once a stop was seen, so compute() drops the recording even if a later call
        // answers false.
        m_interrupted = m_interrupted || stop;
        return stop;
    }
    void fillMoveTo(double x, double y) override
    {
        add(x, y, 0);
        if (m_forward)
            m_forward->fillMoveTo(x, y);
    }
    void fillLineTo(double x, double y) override
    {
        add(x, y, 1);
        if (m_forward)
            m_forward->fillLineTo(x, y);
    }
    void fillPathEnd() override
    {
        add(0.0, 0.0, 2);
        if (m_forward)
            m_forward->fillPathEnd();
    }

    bool interrupted() const { return m_interrupted; }
    bool overflowed() const { return m_overflowed; }

private:
    void add(double x, double y, int kind)
    {
        if (m_overflowed)
            return;
        if (qsizetype(m_steps->size()) >= m_limit) {
            // Too big to keep: the fill goes on, only the recording stops.
            m_overflowed = true;
            // Swapping with an empty vector gives the memory back at once; clear() would hold the
            // capacity until compute() ends.
            std::vector<Step>().swap(*m_steps);
            return;
        }
        m_steps->push_back(Step{x, y, kind});
    }

    Fill::FillHandleInterface* m_forward;
    const std::atomic<bool>* m_cancelled;
    std::vector<Step>* m_steps;
    qsizetype m_limit;
    bool m_interrupted = false;
    bool m_overflowed = false;
};

FillResultCache::FillResultCache(qsizetype stepLimit) : m_stepLimit(stepLimit) {}

FillResultCache::~FillResultCache() = default;

int FillResultCache::keptCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& entry : m_entries)
        n += entry->ready ? 1 : 0;
    return n;
}

// The caller holds m_mutex. Entries still being made are returned too, so a caller must check
// ready before it reads the steps.
std::shared_ptr<FillResultCache::Entry> FillResultCache::findLocked(const Core::PolygonList& polygons,
                                                                    const Fill::FillData& data, size_t hash)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        const std::shared_ptr<Entry>& entry = *it;
        if (entry->hash == hash && sameData(entry->data, data) && samePolygons(entry->polygons, polygons)) {
            std::shared_ptr<Entry> found = entry;
            m_entries.splice(m_entries.begin(), m_entries, it);
            return found;
        }
    }
    return nullptr;
}

void FillResultCache::evictLocked()
{
    // Oldest kept results go first; entries still being made stay.
    for (auto it = m_entries.end();
         (m_keptSteps > m_stepLimit || int(m_entries.size()) > kEntryLimit) && it != m_entries.begin();) {
        --it;
        if ((*it)->ready) {
            m_keptSteps -= qsizetype((*it)->steps.size());
            // erase() returns the element after the erased one, so the next --it lands on the one
            // before it: with A, B, C and C erased, it is end() and then B.
            it = m_entries.erase(it);
        }
    }
}

// Returns true when interrupted as well, so the answer does not tell whether all steps were handed
// over.
bool FillResultCache::replay(const std::vector<Step>& steps, Fill::FillHandleInterface* handler)
{
    for (const Step& step : steps) {
        switch (step.kind) {
        case 0:
            // Asked before each path, as the fill generator does.
            if (handler->isFillInterrupted())
                return true;
            handler->fillMoveTo(step.x, step.y);
            break;
        case 1:
            handler->fillLineTo(step.x, step.y);
            break;
        default:
            handler->fillPathEnd();
            break;
        }
    }
    return true;
}

bool FillResultCache::compute(const std::shared_ptr<Entry>& entry, Fill::FillHandleInterface* forward,
                              const std::atomic<bool>* cancelled)
{
    std::vector<Step> steps;
    // One result may take a quarter of the limit, which is 262144 steps with the default of
    // 1048576, so a single large fill leaves room for others.
    Recorder recorder(forward, cancelled, &steps, m_stepLimit / 4);
    Fill::FillPathGenerator generator(&recorder);
    generator.setData(entry->data);
    // A prepared fill that fails says so when the generator makes it again.
    generator.setWarnings(forward != nullptr);
    const bool ok = generator.fill(entry->polygons);
    // The answer alone is not enough: after an overflow the fill can still succeed while the
    // recording is empty, and replaying that would draw nothing.
    const bool keep = ok && !recorder.interrupted() && !recorder.overflowed();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (keep) {
            entry->steps = std::move(steps);
            entry->ready = true;
            m_keptSteps += qsizetype(entry->steps.size());
            evictLocked();
        } else {
            // Pointers are compared, so only this entry goes. A thread waiting for it finds
            // nothing on its next lookup and can make the fill itself.
            m_entries.remove(entry);
        }
    }
    m_done.notify_all();
    return ok;
}

bool FillResultCache::fill(const Core::PolygonList& polygons, const Fill::FillData& data,
                           Fill::FillHandleInterface* handler)
{
    if (!handler)
        return true;
    const size_t hash = keyHash(polygons, data);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Looked up afresh on each round, since the entry waited for may have been dropped
        // meanwhile.
        std::shared_ptr<Entry> entry = findLocked(polygons, data, hash);
        if (!entry)
            break;
        if (entry->ready) {
            ++m_hits;
            lock.unlock();
            // Ready entries are never written again; the shared pointer keeps
            // this one alive if it is evicted meanwhile.
            return replay(entry->steps, handler);
        }
        // Being prepared: wait for it, but never past an interruption.
        lock.unlock();
        if (handler->isFillInterrupted())
            return true;
        lock.lock();
        // The short timeout brings the loop back to isFillInterrupted() and also covers a
        // notification sent while the lock was released above.
        m_done.wait_for(lock, std::chrono::milliseconds(1));
    }
    auto entry = std::make_shared<Entry>();
    entry->polygons = polygons;
    entry->data = data;
    entry->hash = hash;
    m_entries.push_front(entry);
    ++m_misses;
    lock.unlock();
    return compute(entry, handler, nullptr);
}

void FillResultCache::prepare(const Core::PolygonList& polygons, const Fill::FillData& data,
                              const std::atomic<bool>& cancelled)
{
    const size_t hash = keyHash(polygons, data);
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The lookup also moves a found entry to the front, so asking for it again delays its
        // eviction.
        if (findLocked(polygons, data, hash))
            return;
        entry = std::make_shared<Entry>();
        entry->polygons = polygons;
        entry->data = data;
        entry->hash = hash;
        m_entries.push_front(entry);
    }
    compute(entry, nullptr, &cancelled);
}

} // namespace Print
