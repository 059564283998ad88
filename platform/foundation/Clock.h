#pragma once

#include <chrono>

namespace foundation {

// The one clock of the app. It follows the system clock until a test fixes it; from then on
// "now" only moves when the test advances it, and the run loop fires timers by it, so count-downs
// and dates are checked at exact instants.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Duration = std::chrono::system_clock::duration;

    static TimePoint now();

    // Fixes the clock at the given instant (manual mode).
    static void setNow(TimePoint instant);
    // Moves a fixed clock forward; timers that come due fire on the run loop's next pass.
    static void advance(Duration by);
    // Back to the system clock.
    static void useSystemClock();
    static bool isManual();
};

}
