#pragma once

#include "platform/foundation/Clock.h"

#include <optional>
#include <string>

// The text of a flash-sale count-down at one instant, from the sale's start and end texts
// ("yyyy-MM-dd HH:mm:ss"): before the start a start text, during the sale an end text, after it "已结束".
// Only the day-hour-minute-second texts change by the second, so only they tick.
struct LimitBuyCountDown {
    enum class Phase { Ended, NotStarted, Running };

    // No text leaves the label as it was.
    std::optional<std::string> text;
    bool ticks { false };

    static LimitBuyCountDown at(const std::optional<std::string>& startTime, const std::optional<std::string>& endTime,
        foundation::Clock::TimePoint now);
    // Where the instant stands in the sale window; a missing, empty or unreadable time counts as ended.
    static Phase phase(const std::optional<std::string>& startTime, const std::optional<std::string>& endTime,
        foundation::Clock::TimePoint now);
};
