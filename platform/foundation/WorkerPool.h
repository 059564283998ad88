#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {

// A few threads that run jobs in the order they were given. The threads start with the first job, or with
// start(). Jobs still queued when the pool goes are dropped; running ones are waited for.
class WorkerPool {
public:
    // At most maxThreads threads, and no more than usableCores() (at least one).
    explicit WorkerPool(unsigned maxThreads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    void submit(std::function<void()> job);
    // The processors this process may run on (taskset, a container's cpuset), which may be fewer than the
    // machine has; at least one.
    static unsigned usableCores();
    unsigned threadCount() const { return m_threadCount; }
    // Starts the threads now: starting a thread waits while another thread loads a library, so a program
    // starts its pools before it loads any on a thread of its own.
    void start();
    // While held, the threads take no job: what is submitted waits, in order, until the hold ends. For tests
    // that must see what happens before a job has run.
    void hold(bool held);
    // Waits until no job is queued or running; at once while held.
    void waitUntilIdle();

private:
    void startLocked();
    void work();

    unsigned m_threadCount;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopping { false };
    bool m_held { false };
    unsigned m_running { 0 };
};

}
