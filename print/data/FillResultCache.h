#pragma once

#include "core/PolygonList.h"
#include "core/fill/FillData.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace Fill {
class FillHandleInterface;
}

namespace Print {

//! The paths of recent fills, by their exact input: the polygons bit for bit
//! and every field of the fill data. A fill is a pure function of the two,
//! so a result taken from here is what filling again would give, and no
//! other input ever matches (nearly equal coordinates are other input).
//!
//! Results come from the fills the generator makes (a static filled shape
//! is then filled once per run instead of once per mark) and from fills
//! prepared ahead of time (FillLookAhead). A fill that fails or is
//! interrupted is never kept. A fill asked for while it is being prepared
//! waits for it instead of doing the work twice.
//!
//! Threads: every operation may be called from any thread; the handler of
//! fill() is called on the calling thread only.
class FillResultCache {
public:
    //! Kept results hold at most this many path steps (24 bytes each).
    static constexpr qsizetype kDefaultStepLimit = 1 << 20;
    //! At most this many results are kept (a lookup looks at each).
    static constexpr int kEntryLimit = 64;

    explicit FillResultCache(qsizetype stepLimit = kDefaultStepLimit);
    ~FillResultCache();

    FillResultCache(const FillResultCache&) = delete;
    FillResultCache& operator=(const FillResultCache&) = delete;

    //! Fills `polygons` with `data` into `handler`, as Fill::FillPathGenerator
    //! would: from a kept result, or after waiting for one being prepared,
    //! or with a fresh fill that is then kept. Answers what the fill answers.
    bool fill(const Core::PolygonList& polygons, const Fill::FillData& data, Fill::FillHandleInterface* handler);

    //! Makes and keeps the fill of this input unless it is kept or being
    //! made already. `cancelled` stops the work (nothing is kept then).
    void prepare(const Core::PolygonList& polygons, const Fill::FillData& data, const std::atomic<bool>& cancelled);

    //! Fills served from a kept or prepared result, and fills made afresh.
    quint64 hits() const { return m_hits.load(); }
    quint64 misses() const { return m_misses.load(); }
    //! Results kept now (prepared ones still being made not counted).
    int keptCount() const;

private:
    struct Step {
        double x;
        double y;
        int kind; //!< 0 move to, 1 line to, 2 path end
    };
    struct Entry;
    class Recorder;

    //! The entry for this input, moved to the front; null when none.
    std::shared_ptr<Entry> findLocked(const Core::PolygonList& polygons, const Fill::FillData& data, size_t hash);
    //! Runs the fill through a recorder and keeps or drops the entry.
    bool compute(const std::shared_ptr<Entry>& entry, Fill::FillHandleInterface* forward,
                 const std::atomic<bool>* cancelled);
    void evictLocked();
    static bool replay(const std::vector<Step>& steps, Fill::FillHandleInterface* handler);

    const qsizetype m_stepLimit;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;        //!< a prepared entry became ready or was dropped
    std::list<std::shared_ptr<Entry>> m_entries; //!< most recently used first
    qsizetype m_keptSteps = 0;
    std::atomic<quint64> m_hits{0};
    std::atomic<quint64> m_misses{0};
};

} // namespace Print
