#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Fill {

// Worker threads shared by every fill of the process, started on first use
// and joined at exit. A fill hands them pieces of its own work and never
// depends on them to finish: its calling thread runs whatever is still
// queued, so a fill completes even while every worker is busy elsewhere.
//
// Thread-safe.
class FillWorkers
{
public:
    static FillWorkers& instance();

    // Threads one fill may use at once, the calling thread included:
    // the hardware threads, at most kMaxThreads.
    static int defaultThreads();
    static constexpr int kMaxThreads = 4;

    // Runs work on a worker thread, later. Work posted after shutdown
    // began is dropped.
    void post(std::function<void()> work);

    ~FillWorkers();
    FillWorkers(const FillWorkers&) = delete;
    FillWorkers& operator=(const FillWorkers&) = delete;

private:
    FillWorkers();
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;  // guarded by m_mutex
    bool m_stopping = false;                     // guarded by m_mutex
    std::vector<std::thread> m_threads;          // started and joined by the owner of instance()
};

}  // namespace Fill
