#include "print/data/FillLookAhead.h"

#include "print/data/FillResultCache.h"
#include "print/data/GeneratorFillWriter.h"
#include "print/document/PrintDocument.h"

#include "core/PathVariant.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Entity.h"
#include "doc/EntityType.h"
#include "doc/FillMarkData.h"

#include <algorithm>
#include <chrono>

namespace Print {

FillLookAhead::FillLookAhead(FillResultCache* cache, int depth)
    : m_cache(cache), m_depth(std::max(1, depth)), m_cancelled(std::make_shared<std::atomic<bool>>(false))
{
}

void FillLookAhead::startWorkers()
{
    // Started with the first guess: most documents have nothing to guess.
    if (!m_workers.empty())
        return;
    m_workers.reserve(size_t(m_depth));
    for (int i = 0; i < m_depth; ++i)
        m_workers.emplace_back([this] { work(); });
}

FillLookAhead::~FillLookAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_cancelled->store(true);
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int FillLookAhead::defaultDepth()
{
    // The supplier's, the generator's and the board's threads come first.
    const int processors = int(std::thread::hardware_concurrency());
    return std::clamp(processors - 3, 1, 8);
}

bool FillLookAhead::isGuessable(Doc::Entity* entity)
{
    // Barcodes only: their content is all their variable state, and their
    // fills are the costly ones. Random content cannot be foreseen.
    return entity && entity->entityType() == Doc::EntityType::Barcode && !entity->validFillMarkDatas().isEmpty()
        && entity->hasUpdateData() && !entity->hasRandomCode();
}

QList<Doc::Entity*> FillLookAhead::guessableEntities(PrintDocument* document)
{
    // The document is walked once per resync (a large document has no
    // walk per mark); later the copies are found by identifier, as a copy
    // may have been replaced meanwhile.
    if (!m_scanned) {
        m_guessableIds.clear();
        for (Doc::Entity* entity : document->entities()) {
            if (isGuessable(entity))
                m_guessableIds.append(entity->getID());
        }
        m_scanned = true;
    }
    QList<Doc::Entity*> entities;
    for (int id : qAsConst(m_guessableIds)) {
        Doc::Entity* entity = document->entity(id);
        if (isGuessable(entity))
            entities.append(entity);
    }
    return entities;
}

bool FillLookAhead::guessesHold(const QList<Doc::Entity*>& entities)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool hold = true;
    for (Doc::Entity* entity : entities) {
        const auto found = m_foreseen.constFind(qMakePair(entity->getID(), m_position));
        if (found != m_foreseen.constEnd() && found.value() != entity->contentText())
            hold = false;
    }
    for (auto it = m_foreseen.begin(); it != m_foreseen.end();) {
        if (it.key().second <= m_position)
            it = m_foreseen.erase(it);
        else
            ++it;
    }
    return hold;
}

void FillLookAhead::schedule(PrintDocument* document, bool advanced)
{
    if (!document)
        return;
    QList<Doc::Entity*> guessable = guessableEntities(document);
    if (guessable.isEmpty())
        return;
    if (advanced) {
        ++m_position;
        if (m_scheduled > 0)
            --m_scheduled;
        if (!guessesHold(guessable)) {
            resync();
            guessable = guessableEntities(document);
        }
    }
    // The guesses must fit the cache beside the fills of the copy being
    // marked, or they would push each other out before they are used: with
    // many filled barcodes fewer copies are guessed, with too many none.
    const int depth = std::min(m_depth, FillResultCache::kEntryLimit / (2 * int(guessable.size())));
    if (m_scheduled >= depth)
        return;
    const Core::DPIPathHandler dpi = document->dpiPathHandler() ? *document->dpiPathHandler()
                                                                 : Core::DPIPathHandler(0);
    std::vector<Job> jobs;
    for (Doc::Entity* entity : qAsConst(guessable)) {
        for (int steps = m_scheduled + 1; steps <= depth; ++steps)
            jobs.push_back(Job{std::shared_ptr<Doc::Entity>(entity->clone()), steps, m_position + steps, dpi, nullptr});
    }
    m_scheduled = depth;
    startWorkers();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Job& job : jobs) {
            job.cancelled = m_cancelled;
            m_jobs.push_back(std::move(job));
        }
    }
    m_wake.notify_all();
}

void FillLookAhead::resync()
{
    cancel();
    m_scheduled = 0;
    m_position = 0;
    m_scanned = false;
}

void FillLookAhead::cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled->store(true);
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_jobs.clear();
    m_foreseen.clear();
}

void FillLookAhead::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
        if (m_quit)
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        lock.unlock();
        run(job);
        job = Job();
        lock.lock();
        --m_running;
        m_idle.notify_all();
    }
}

bool FillLookAhead::waitUntilIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_jobs.empty() && m_running == 0; });
}

void FillLookAhead::run(const Job& job)
{
    // One update of `steps`: when it differs from that many single updates
    // (a serial that wraps), the guess is only wasted.
    Doc::DataUpdateRecorder recorder;
    if (!job.entity->updateData(&recorder, job.steps, nullptr) || recorder.status() != 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (job.cancelled->load())
            return;
        m_foreseen.insert(qMakePair(job.entity->getID(), job.position), job.entity->contentText());
    }
    const QList<Core::PolygonList> lists = job.entity->pathVariant().toPolygonLists();
    for (const Doc::FillMarkData& fill : job.entity->validFillMarkDatas()) {
        for (const FillJob& fillJob :
             GeneratorFillWriter::fillJobs(lists, fill.fillData(), job.dpi, job.entity->separateFill())) {
            if (job.cancelled->load())
                return;
            m_cache->prepare(fillJob.polygons, fillJob.data, *job.cancelled);
        }
    }
}

} // namespace Print
