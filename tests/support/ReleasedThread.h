#pragma once

#include <functional>
#include <thread>
#include <utility>

namespace testsupport {

// A thread of a test that is let finish and joined when it goes out of scope, however the test ends: a failed
// ASSERT returns from the test while the thread runs, and a joinable std::thread's destructor would end the whole
// run. `release` frees whatever the thread waits for (a turn the test holds); it runs once, before the join.
class ReleasedThread {
public:
    ReleasedThread(std::function<void()> body, std::function<void()> release)
        : m_release(std::move(release))
        , m_thread(std::move(body))
    {
    }
    ReleasedThread(const ReleasedThread&) = delete;
    ReleasedThread& operator=(const ReleasedThread&) = delete;
    ~ReleasedThread() { finish(); }

    // Releases the thread and waits for it to end.
    void finish()
    {
        if (auto release = std::exchange(m_release, {}))
            release();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::function<void()> m_release;
    std::thread m_thread;
};

}
