#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Fill {

// Worker threads shared by every fill of the process, started on first use
// and kept until the process ends. A fill hands them pieces of its own work
// and never depends on them to finish: its calling thread runs whatever is
// still queued, so a fill completes even while every worker is busy
// elsewhere, or when the system gave none.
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

    // Runs work on a worker thread, later; dropped when there is none.
    void post(std::function<void()> work);

    ~FillWorkers() = delete;  // the instance lives as long as the process
    FillWorkers(const FillWorkers&) = delete;
    FillWorkers& operator=(const FillWorkers&) = delete;

private:
    FillWorkers();
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;  // guarded by m_mutex
    std::vector<std::thread> m_threads;          // started by the constructor, never joined
};

}  // namespace Fill
