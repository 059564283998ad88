/*
 * Works out the text and state of a deal's count-down at one instant from its start and end times,
 * read and written with one date pattern. The phase comes from comparing the parsed times with
 * now. The shown text depends on how far off the target is: a later year gives year and month, a
 * later month gives month and day, and anything nearer gives days, hours, minutes and seconds, the
 * only form that asks for another tick.
 */
#include "groupbuy/GrouponCountDown.h"

#include "platform/foundation/DateFormat.h"

#include <chrono>
#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kTimePattern = "yyyy-MM-dd HH:mm:ss";
constexpr size_t kTimeLength = 19;

// Reads only the digit characters and skips any others, so "0a5" gives 5 and an empty view gives
// 0.
int number(std::string_view digits)
{
    int value { 0 };
    for (char c : digits)
        value = c >= '0' && c <= '9' ? value * 10 + (c - '0') : value;
    return value;
}

// Splits a count of seconds into days, hours, minutes and seconds for the pattern: 90061 seconds
// gives 1, 1, 1 and 1.
std::string countDownText(const char* pattern, int64_t seconds)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, static_cast<long>(seconds / 86400),
        static_cast<long>(seconds % 86400 / 3600), static_cast<long>(seconds % 3600 / 60),
        static_cast<long>(seconds % 60));
    return buffer;
}

}

GrouponCountDown GrouponCountDown::at(
    foundation::Clock::TimePoint now, const std::string& startTime, const std::string& endTime)
{
    GrouponCountDown tick;
    auto start = foundation::DateFormat::parse(startTime, kTimePattern);
    auto end = foundation::DateFormat::parse(endTime, kTimePattern);
    // Either time failing to parse leaves the phase Unreadable with no line.
    if (!start || !end)
        return tick;
    auto nowText = foundation::DateFormat::format(now, kTimePattern);
    // Now equal to the end is not past it, so the sale still counts as on sale, with zero seconds
    // left.
    if (now > *end) {
        tick.phase = Phase::Ended;
        tick.line = "该团购已结束";
        return tick;
    }
    if (now < *start) {
        tick.phase = Phase::NotStarted;
        if (startTime.size() != kTimeLength)
            return tick;
        std::string_view target { startTime };
        // The length check above keeps the year, month and day slices within the target text.
        // Years are compared first, and a target in the same year falls through to the months.
        if (number(target.substr(0, 4)) > number(std::string_view(nowText).substr(0, 4))) {
            tick.line = startTime.substr(0, 4) + "年" + startTime.substr(5, 2) + "月开始";
        } else if (number(target.substr(5, 2)) > number(std::string_view(nowText).substr(5, 2))) {
            tick.line = startTime.substr(5, 2) + "月" + startTime.substr(8, 2) + "日开始";
        } else {
            tick.line = countDownText("%ld天%ld时%ld分%ld秒后开始",
                std::chrono::duration_cast<std::chrono::seconds>(*start - now).count());
            tick.ticksAgain = true;
        }
        return tick;
    }
    tick.phase = Phase::OnSale;
    if (endTime.size() != kTimeLength)
        return tick;
    std::string_view target { endTime };
    if (number(target.substr(0, 4)) > number(std::string_view(nowText).substr(0, 4))) {
        tick.line = "截止时间:" + endTime.substr(0, 4) + "年" + endTime.substr(5, 2) + "月";
    } else if (number(target.substr(5, 2)) > number(std::string_view(nowText).substr(5, 2))) {
        tick.line = "截止时间:" + endTime.substr(5, 2) + "月" + endTime.substr(8, 2) + "日";
    } else {
        tick.line = countDownText(
            "剩余%ld天%ld时%ld分%ld秒", std::chrono::duration_cast<std::chrono::seconds>(*end - now).count());
        tick.ticksAgain = true;
    }
    return tick;
}
