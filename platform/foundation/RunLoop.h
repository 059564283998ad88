#pragma once

#include "platform/foundation/Clock.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {

class RunLoop;

// A one-shot or repeating timer scheduled on a run loop. It fires by foundation::Clock. Use it on the
// loop's thread only. Invalidating it drops its callback (and whatever the callback holds).
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    void invalidate();
    bool isValid() const { return m_valid; }
    bool repeats() const { return m_repeats; }
    Clock::Duration interval() const { return m_interval; }
    Clock::TimePoint fireDate() const { return m_fireDate; }
    // Moves the next firing: a date in the past fires on the loop's next pass, distantFuture() pauses the
    // timer. A repeating timer keeps its interval from the date it fired at.
    void setFireDate(Clock::TimePoint date);
    static Clock::TimePoint distantFuture();

private:
    friend class RunLoop;
    Timer(Clock::Duration interval, bool repeats, Callback callback);

    Clock::Duration m_interval;
    bool m_repeats { false };
    bool m_valid { true };
    Clock::TimePoint m_fireDate;
    Callback m_callback;
};

// The main queue. Work posted from any thread runs on the thread that runs the loop, in order.
class RunLoop {
public:
    static RunLoop& main();

    // Thread-safe: queues work for the loop's thread.
    void post(std::function<void()> work);

    // Schedules a timer whose first firing is one interval from now (intervals below 0.1 ms are raised to it).
    // A repeating timer that missed firings because the clock jumped fires once and then keeps its rhythm:
    // its next firing is the first multiple of the interval after now.
    std::shared_ptr<Timer> scheduleTimer(Clock::Duration interval, bool repeats, Timer::Callback callback);

    // Runs posted work and due timers once; waits up to maxWait (real time) for work when none is ready.
    // Returns true when something ran.
    bool runOnce(std::chrono::milliseconds maxWait = std::chrono::milliseconds(0));

    // Runs the loop until the condition holds or the real-time bound passes. Returns the condition's last answer.
    bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(10));

    // Runs until quit() is called.
    void run();
    void quit();

    // Runs everything that is ready now, without waiting.
    void drain();

    // For a host that sleeps in its own event wait instead of in runOnce: how long it may sleep before
    // something is due (zero with work queued, else until the earliest timer; at most cap), and a handler
    // that post() calls, from the posting thread, so that the host wakes for the work. The handler must not
    // call back into the loop; once setWakeHandler returns, an earlier handler is no longer running.
    std::chrono::milliseconds timeUntilReady(std::chrono::milliseconds cap) const;
    void setWakeHandler(std::function<void()> handler);

    // Drops queued work and timers; for tests between cases. Then calls the reset handlers: whoever waits
    // for work of its own that was queued here (the picture loader's downloads) forgets it, so that nothing
    // waits for an answer that was dropped. A handler lives as long as the loop.
    void reset();
    void addResetHandler(std::function<void()> handler);

    size_t pendingTimerCount() const;

private:
    RunLoop() = default;
    bool runReady();
    bool runQueuedWork();
    bool runReadyTimers();
    // Called with m_mutex held.
    std::chrono::milliseconds timeUntilNextTimer(std::chrono::milliseconds cap) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::shared_ptr<Timer>> m_timers;
    bool m_quit { false };
    int m_runDepth { 0 };
    std::mutex m_wakeMutex;
    std::function<void()> m_wakeHandler;
    std::vector<std::function<void()>> m_resetHandlers;
};

}
