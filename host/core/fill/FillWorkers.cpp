#include "core/fill/FillWorkers.h"

#include <algorithm>

namespace Fill {

FillWorkers& FillWorkers::instance()
{
    static FillWorkers workers;
    return workers;
}

int FillWorkers::defaultThreads()
{
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(hardware, 1, kMaxThreads);
}

// The calling thread of a fill is one of its threads, so one worker fewer;
// at least one, so that a fill told to use several threads always has one.
FillWorkers::FillWorkers()
{
    const int count = std::max(1, defaultThreads() - 1);
    m_threads.reserve(count);
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this] { run(); });
}

FillWorkers::~FillWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void FillWorkers::post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void FillWorkers::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        work();
        work = nullptr;  // what it holds is released outside the lock
        lock.lock();
    }
}

}  // namespace Fill
