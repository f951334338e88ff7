#include "core/fill/FillWorkers.h"

#include "core/ConsoleSingleton.h"

#include <algorithm>
#include <system_error>

namespace Fill {

// Never destroyed: a fill may still run on another thread while the process
// exits, and it must not find its workers gone.
FillWorkers& FillWorkers::instance()
{
    static FillWorkers* const workers = new FillWorkers;
    return *workers;
}

int FillWorkers::defaultThreads()
{
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(hardware, 1, kMaxThreads);
}

// The calling thread of a fill is one of its threads, so one worker fewer;
// at least one, so that a fill told to use several threads always has one.
// Threads the system refuses are done without: fills then run more of their
// work themselves.
FillWorkers::FillWorkers()
{
    const int count = std::max(1, defaultThreads() - 1);
    m_threads.reserve(count);
    try {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { run(); });
    } catch (const std::system_error& e) {
        Core::ConsoleSingleton::instance()->warning(
            "FillWorkers:: %d of %d worker threads started (%s); fills do more of their work themselves.",
            static_cast<int>(m_threads.size()), count, e.what());
    }
}

// Without workers nothing would ever take the work, and what it holds would
// stay queued.
void FillWorkers::post(std::function<void()> work)
{
    if (m_threads.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void FillWorkers::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_queue.empty(); });
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        work();
        work = nullptr;  // what it holds is released outside the lock
        lock.lock();
    }
}

}  // namespace Fill
