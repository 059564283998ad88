/*
 * Keeps one process-wide clock state behind a mutex. now() returns the fixed instant while manual
 * mode is on, and the system clock otherwise. setNow and advance switch to manual mode;
 * useSystemClock switches back but leaves the fixed instant in place.
 */
#include "platform/foundation/Clock.h"

#include <mutex>

namespace foundation {

namespace {

    struct State {
        std::mutex mutex;
        bool manual { false };
        Clock::TimePoint fixed {};
    };

    State& state()
    {
        // The state is allocated and never deleted, so it outlives static destructors that may
        // still read the clock.
        static State* s = new State;
        return *s;
    }

}

Clock::TimePoint Clock::now()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.manual)
        return s.fixed;
    return std::chrono::system_clock::now();
}

void Clock::setNow(TimePoint instant)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.manual = true;
    s.fixed = instant;
}

void Clock::advance(Duration by)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Advancing the system clock cannot be done, so the clock is fixed at the advanced instant instead.
    if (!s.manual) {
        s.manual = true;
        s.fixed = std::chrono::system_clock::now();
    }
    s.fixed += by;
}

void Clock::useSystemClock()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.manual = false;
}

bool Clock::isManual()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.manual;
}

}
