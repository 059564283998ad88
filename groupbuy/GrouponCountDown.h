#pragma once

#include "platform/foundation/Clock.h"

#include <optional>
#include <string>

// One tick of a deal's count-down, worked out from the sale's start and end texts ("yyyy-MM-dd HH:mm:ss",
// local time) at an instant. Only the forms with days, hours, minutes and seconds tick again a second later;
// the year-and-month and month-and-day forms and the ended sale do not.
struct GrouponCountDown {
    enum class Phase {
        Unreadable, // a time that does not read: the line and the buy button stay as they are
        NotStarted,
        OnSale,
        Ended,
    };

    Phase phase { Phase::Unreadable };
    // The count-down line's new text; none keeps the line's text.
    std::optional<std::string> line;
    bool ticksAgain { false };

    static GrouponCountDown at(
        foundation::Clock::TimePoint now, const std::string& startTime, const std::string& endTime);
};
