#pragma once

#include "platform/foundation/Clock.h"

#include <string>

// The record of one door attempt that the door-key service keeps, and the form it travels in.
struct DoorOpenLog {
    std::string ownerId;
    std::string useTime { "3" };
    std::string key;
    std::string openTime;
    std::string result;
    std::string resultReason;

    // Pretty-printed JSON of the six fields behind "\r\n", as Base64 in one line.
    std::string body() const;
    // The lower-case MD5 of the body text.
    static std::string digest(const std::string& body);

    // Local time as "year-month-day hour:minute:second" without zero padding ("2016-3-5 9:7:2").
    static std::string openTimeText(foundation::Clock::TimePoint when);
};
