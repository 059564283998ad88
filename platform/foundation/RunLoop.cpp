#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <optional>

namespace foundation {

namespace {

    constexpr Clock::Duration minimumInterval = std::chrono::microseconds(100);

}

Timer::Timer(Clock::Duration interval, bool repeats, Callback callback)
    : m_interval(std::max(interval, minimumInterval))
    , m_repeats(repeats)
    , m_callback(std::move(callback))
{
}

void Timer::invalidate()
{
    m_valid = false;
    m_callback = nullptr;
}

void Timer::setFireDate(Clock::TimePoint date)
{
    m_fireDate = date;
    // A loop asleep until the old date wakes to look again.
    RunLoop::main().post({});
}

Clock::TimePoint Timer::distantFuture()
{
    // Far enough never to come, near enough that adding an interval cannot overflow.
    return Clock::TimePoint::max() - std::chrono::hours(24 * 365 * 100);
}

// Never destroyed: worker threads may still post while the program exits.
RunLoop& RunLoop::main()
{
    static RunLoop* loop = new RunLoop;
    return *loop;
}

void RunLoop::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_all();
    std::lock_guard lock(m_wakeMutex);
    if (m_wakeHandler)
        m_wakeHandler();
}

void RunLoop::setWakeHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_wakeMutex);
    m_wakeHandler = std::move(handler);
}

std::chrono::milliseconds RunLoop::timeUntilReady(std::chrono::milliseconds cap) const
{
    std::lock_guard lock(m_mutex);
    if (!m_queue.empty())
        return std::chrono::milliseconds(0);
    // A fixed clock does not move by itself, so its timers come due only when a test advances it.
    auto left = timeUntilNextTimer(cap);
    return Clock::isManual() && left > std::chrono::milliseconds(0) ? cap : left;
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(Clock::Duration interval, bool repeats, Timer::Callback callback)
{
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(callback)));
    timer->m_fireDate = Clock::now() + timer->m_interval;
    {
        std::lock_guard lock(m_mutex);
        m_timers.push_back(timer);
    }
    m_wake.notify_all();
    return timer;
}

// Callbacks never run with m_mutex held, so they may post, schedule timers and invalidate timers freely.
bool RunLoop::runQueuedWork()
{
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(m_mutex);
        work.swap(m_queue);
    }
    // Work posted while this batch runs waits for the next pass, so a task that reposts itself cannot
    // starve timers.
    for (auto& item : work) {
        if (item)
            item();
    }
    return !work.empty();
}

bool RunLoop::runReadyTimers()
{
    auto now = Clock::now();
    std::vector<std::shared_ptr<Timer>> due;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_timers, [](auto& timer) { return !timer->m_valid; });
        for (auto& timer : m_timers) {
            if (timer->m_fireDate <= now)
                due.push_back(timer);
        }
    }
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a->m_fireDate < b->m_fireDate; });

    bool ran = false;
    for (auto& timer : due) {
        // An earlier callback of this pass may have invalidated it.
        if (!timer->m_valid)
            continue;
        // A copy, because the callback may invalidate its own timer, which drops the timer's callback.
        Timer::Callback callback = timer->m_callback;
        if (timer->m_repeats) {
            auto next = timer->m_fireDate + timer->m_interval;
            if (next <= now)
                next = timer->m_fireDate + timer->m_interval * ((now - timer->m_fireDate) / timer->m_interval + 1);
            timer->m_fireDate = next;
        }
        ran = true;
        if (callback)
            callback(*timer);
        if (!timer->m_repeats)
            timer->invalidate();
    }
    if (ran) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_timers, [](auto& timer) { return !timer->m_valid; });
    }
    return ran;
}

bool RunLoop::runReady()
{
    bool ranWork = runQueuedWork();
    bool ranTimers = runReadyTimers();
    return ranWork || ranTimers;
}

std::chrono::milliseconds RunLoop::timeUntilNextTimer(std::chrono::milliseconds cap) const
{
    std::optional<Clock::TimePoint> earliest;
    for (auto& timer : m_timers) {
        if (timer->m_valid && (!earliest || timer->m_fireDate < *earliest))
            earliest = timer->m_fireDate;
    }
    if (!earliest)
        return cap;
    auto left = *earliest - Clock::now();
    if (left <= Clock::Duration::zero())
        return std::chrono::milliseconds(0);
    return std::min(cap, std::chrono::ceil<std::chrono::milliseconds>(left));
}

bool RunLoop::runOnce(std::chrono::milliseconds maxWait)
{
    if (runReady())
        return true;
    if (maxWait <= std::chrono::milliseconds(0))
        return false;
    {
        std::unique_lock lock(m_mutex);
        // A fixed clock does not move by itself, so only posted work can make something ready.
        auto wait = Clock::isManual() ? maxWait : timeUntilNextTimer(maxWait);
        if (wait > std::chrono::milliseconds(0))
            m_wake.wait_for(lock, wait, [this] { return !m_queue.empty() || (m_quit && m_runDepth > 0); });
    }
    return runReady();
}

bool RunLoop::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    // Waits are short so that a condition changed by another thread without posting is seen soon.
    constexpr std::chrono::milliseconds poll(10);
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        if (condition())
            return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        runOnce(std::min(poll, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
    }
}

void RunLoop::run()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_runDepth;
    }
    while (true) {
        {
            std::lock_guard lock(m_mutex);
            if (m_quit) {
                m_quit = false;
                --m_runDepth;
                return;
            }
        }
        // Bounded so that a fixed clock advanced by another thread is noticed.
        runOnce(std::chrono::milliseconds(100));
    }
}

void RunLoop::quit()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
}

void RunLoop::drain()
{
    while (runOnce(std::chrono::milliseconds(0))) { }
}

void RunLoop::reset()
{
    std::deque<std::function<void()>> work;
    std::vector<std::shared_ptr<Timer>> timers;
    {
        std::lock_guard lock(m_mutex);
        work.swap(m_queue);
        timers.swap(m_timers);
        m_quit = false;
    }
    // Dropped outside the lock: destroying captured objects may post or schedule again.
    for (auto& timer : timers)
        timer->invalidate();
    work.clear();
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(m_mutex);
        handlers = m_resetHandlers;
    }
    for (auto& handler : handlers)
        handler();
}

void RunLoop::addResetHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_resetHandlers.push_back(std::move(handler));
}

size_t RunLoop::pendingTimerCount() const
{
    std::lock_guard lock(m_mutex);
    return std::count_if(m_timers.begin(), m_timers.end(), [](auto& timer) { return timer->m_valid; });
}

}
