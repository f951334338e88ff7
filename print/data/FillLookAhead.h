#pragma once

#include "core/DPIPathHandler.h"

#include <QHash>
#include <QList>
#include <QVector>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Doc {
class Entity;
}

namespace Print {

class FillResultCache;
class PrintDocument;

//! Makes the fills of the copies to come while the current one marks.
//!
//! A filled barcode whose content changes with every mark (a serial in a
//! DataMatrix) costs milliseconds of fill per copy, and the next copy may
//! only be generated once the mark before it is reported. So, when a copy
//! has been generated, worker threads take copies of the document's
//! variable filled barcodes, advance them as the next updates will, and
//! make their fills into the fill cache. When the generator reaches the
//! copy, its fills are found there (or waited for, if still being made).
//!
//! What is marked never depends on the guess: the cache matches exact input
//! only, so a guess that turns out wrong (content skipped as a duplicate, a
//! date that changed, an entity replaced) is simply never used. Random codes
//! are not guessed.
//!
//! Threads: schedule(), resync() and cancel() on the supplier's thread;
//! the workers touch only their own entity copies and the cache.
class FillLookAhead {
public:
    //! `cache` is not owned and outlives this object. `depth` copies are
    //! made ahead; the workers are as many (at least one).
    FillLookAhead(FillResultCache* cache, int depth);
    //! Stops the work in progress and waits for the workers.
    ~FillLookAhead();

    FillLookAhead(const FillLookAhead&) = delete;
    FillLookAhead& operator=(const FillLookAhead&) = delete;

    //! Depth for this machine: one per processor beyond three, one to eight.
    static int defaultDepth();

    //! The document's copies hold the content about to be marked (its next
    //! copy has just been generated): makes sure the fills of the `depth`
    //! copies after it are being made. Those asked for earlier are not made
    //! again unless resync() was called.
    //! `advanced`: the copies were updated once since the last call. When a
    //! copy's content is not what was foreseen for it (a duplicate skipped,
    //! a copy replaced), the guesses start again from the document.
    void schedule(PrintDocument* document, bool advanced);
    //! The document changed other than by its updates (restart, dynamic
    //! update): the next schedule() starts from it afresh.
    void resync();
    //! Drops the fills not started and stops those in progress.
    void cancel();

    int depth() const { return m_depth; }
    //! Waits until no fill is queued or being made; false on time-out.
    //! For tests and benchmarks.
    bool waitUntilIdle(int timeoutMs);

private:
    struct Job {
        std::shared_ptr<Doc::Entity> entity; //!< a copy of its own
        int steps = 0;                       //!< updates ahead of the copy it was taken from
        qint64 position = 0;                 //!< the copy it foresees, counted from the last resync
        Core::DPIPathHandler dpi{0};
        std::shared_ptr<std::atomic<bool>> cancelled; //!< set by cancel() and on destruction
    };

    static bool isGuessable(Doc::Entity* entity);
    //! The copies whose fills are guessed (none when the document has none).
    QList<Doc::Entity*> guessableEntities(PrintDocument* document);
    //! False when an entity's content differs from the one foreseen for it.
    bool guessesHold(const QList<Doc::Entity*>& entities);
    void startWorkers();
    void work();
    void run(const Job& job);

    FillResultCache* m_cache;
    const int m_depth;
    int m_scheduled = 0;   //!< supplier thread: copies ahead already asked for
    qint64 m_position = 0; //!< supplier thread: updates since the last resync
    bool m_scanned = false;         //!< supplier thread: m_guessableIds found since the last resync
    QVector<int> m_guessableIds;    //!< supplier thread
    std::mutex m_mutex;
    QHash<QPair<int, qint64>, QString> m_foreseen; //!< (entity id, position) -> content; under m_mutex
    std::condition_variable m_wake;
    std::condition_variable m_idle; //!< a job ended
    std::deque<Job> m_jobs;
    int m_running = 0;              //!< jobs being made; under m_mutex
    bool m_quit = false;
    std::shared_ptr<std::atomic<bool>> m_cancelled; //!< flag of the jobs scheduled since the last cancel()
    std::vector<std::thread> m_workers;
};

} // namespace Print
