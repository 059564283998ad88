#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

// One visitor pass of the door-key service's list. Filled from one element of "visitors": unknown keys are
// ignored, missing ones leave a field empty or zero. Numbers may come as JSON numbers or as decimal text;
// null, other types and values out of range count as zero (texts: a number is taken as its decimal text).
struct visitorsModel {
    std::string visitorName;
    int64_t total { 0 };
    std::string target;
    int64_t driveCar { 0 };
    // Milliseconds since 1970.
    int64_t startTime { 0 };
    int64_t endTime { 0 };
    int64_t times { 0 };
    std::string keyUrl;
    std::string projectId;

    static visitorsModel fromJson(const nlohmann::json& element);

    // "yyyy-MM-dd HH:mm:ss" in local time of the whole second the milliseconds fall in (the rest dropped).
    static std::string timeText(int64_t milliseconds);
    std::string startTimeText() const { return timeText(startTime); }
    std::string endTimeText() const { return timeText(endTime); }
    // Valid until the end time; a pass whose end has passed is no longer valid.
    bool isValidAt(int64_t nowMilliseconds) const { return nowMilliseconds <= endTime; }
};
