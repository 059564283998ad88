/*
 * Turns a flash sale's start and end texts and the current instant into the count-down text and
 * whether it ticks. windowOf parses both texts with one fixed pattern. phase places the instant in
 * the window. at also picks a coarse date text when the target lies in a later year or month than
 * now, and a ticking day-hour-minute-second text otherwise.
 */
#include "mall/flashsale/LimitBuyCountDown.h"

#include "platform/foundation/DateFormat.h"

#include <charconv>
#include <chrono>

namespace {

constexpr const char* kPattern = "yyyy-MM-dd HH:mm:ss";
constexpr size_t kTextLength = 19;

struct Window {
    foundation::Clock::TimePoint start;
    foundation::Clock::TimePoint end;
};

std::optional<Window> windowOf(const std::optional<std::string>& startTime, const std::optional<std::string>& endTime)
{
    // A missing or empty time, or one that fails to parse, gives no window, and both callers treat
    // that as ended.
    if (!startTime || !endTime || startTime->empty() || endTime->empty())
        return std::nullopt;
    auto start = foundation::DateFormat::parse(*startTime, kPattern);
    auto end = foundation::DateFormat::parse(*endTime, kPattern);
    if (!start || !end)
        return std::nullopt;
    return Window { *start, *end };
}

// The number written at a position of a 19-character time text.
long numberAt(const std::string& text, size_t from, size_t count)
{
    long value { 0 };
    // If no digits can be read, from_chars leaves value untouched, so the result is 0.
    std::from_chars(text.data() + from, text.data() + from + count, value);
    return value;
}

std::string remaining(foundation::Clock::Duration left)
{
    // Splits whole seconds into days, hours, minutes and seconds; for example 90061 seconds gives
    // 1天1时1分1秒.
    auto s = std::chrono::duration_cast<std::chrono::seconds>(left).count();
    return std::to_string(s / 86400) + "天" + std::to_string(s % 86400 / 3600) + "时" + std::to_string(s % 3600 / 60)
        + "分" + std::to_string(s % 60) + "秒";
}

}

LimitBuyCountDown::Phase LimitBuyCountDown::phase(
    const std::optional<std::string>& startTime, const std::optional<std::string>& endTime, foundation::Clock::TimePoint now)
{
    auto window = windowOf(startTime, endTime);
    // An instant equal to the end is still Running; only one strictly after it is Ended.
    if (!window || now > window->end)
        return Phase::Ended;
    return now < window->start ? Phase::NotStarted : Phase::Running;
}

LimitBuyCountDown LimitBuyCountDown::at(
    const std::optional<std::string>& startTime, const std::optional<std::string>& endTime, foundation::Clock::TimePoint now)
{
    auto window = windowOf(startTime, endTime);
    if (!window || now > window->end)
        return { "已结束", false };
    auto nowText = foundation::DateFormat::format(now, kPattern);
    bool before = now < window->start;
    auto& text = before ? *startTime : *endTime;
    // A text of any other length cannot be cut at fixed positions, so no text is returned and the
    // label keeps what it showed.
    if (text.size() != kTextLength || nowText.size() != kTextLength)
        return { std::nullopt, false };
    auto year = text.substr(0, 4);
    auto month = text.substr(5, 2);
    auto day = text.substr(8, 2);
    // The target is never before now here, so when its year is not greater the years are equal;
    // only then is the month compared.
    if (numberAt(text, 0, 4) > numberAt(nowText, 0, 4))
        return { before ? year + "年" + month + "月开始" : "截止时间:" + year + "年" + month + "月", false };
    if (numberAt(text, 5, 2) > numberAt(nowText, 5, 2))
        return { before ? month + "月" + day + "日开始" : "截止时间:" + month + "月" + day + "日", false };
    // Same year and month: the text counts down to the start, or from now to the end, and asks the
    // cell to tick.
    if (before)
        return { remaining(window->start - now) + "后开始", true };
    return { "剩余" + remaining(window->end - now), true };
}
