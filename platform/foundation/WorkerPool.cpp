/*
 * Runs submitted jobs on a fixed set of threads, started once on the first submit or start. The
 * threads take jobs in order from one queue under m_mutex. m_wake wakes the threads for a job, a
 * release or shutdown, and m_idle wakes waitUntilIdle. While the pool is held, threads take no
 * jobs.
 */
#include "platform/foundation/WorkerPool.h"

#include <algorithm>
#include <sched.h>

namespace foundation {

// Usable cores capped at maxThreads, at least one: 8 cores with maxThreads 4 give 4, and
// maxThreads 0 gives 1.
WorkerPool::WorkerPool(unsigned maxThreads)
    : m_threadCount(std::clamp(usableCores(), 1u, std::max(maxThreads, 1u)))
{
}

unsigned WorkerPool::usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock { m_mutex };
        m_stopping = true;
        // Queued jobs never run; a running job finishes before its thread is joined.
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_idle.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void WorkerPool::submit(std::function<void()> job)
{
    {
        std::lock_guard lock { m_mutex };
        m_jobs.push_back(std::move(job));
        startLocked();
    }
    m_wake.notify_one();
}

void WorkerPool::start()
{
    std::lock_guard lock { m_mutex };
    startLocked();
}

void WorkerPool::hold(bool held)
{
    {
        std::lock_guard lock { m_mutex };
        m_held = held;
    }
    m_wake.notify_all();
    m_idle.notify_all();
}

void WorkerPool::waitUntilIdle()
{
    std::unique_lock lock { m_mutex };
    // A hold also ends the wait, since held jobs would never drain.
    m_idle.wait(lock, [this] { return m_held || m_stopping || (m_jobs.empty() && m_running == 0); });
}

void WorkerPool::startLocked()
{
    if (!m_threads.empty())
        return;
    for (unsigned i = 0; i < m_threadCount; ++i)
        m_threads.emplace_back([this] { work(); });
}

void WorkerPool::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock { m_mutex };
            m_wake.wait(lock, [this] { return m_stopping || (!m_held && !m_jobs.empty()); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            ++m_running;
        }
        job();
        // What the job held goes before the pool counts it done.
        job = nullptr;
        std::lock_guard lock { m_mutex };
        if (--m_running == 0 && m_jobs.empty())
            m_idle.notify_all();
    }
}

}
