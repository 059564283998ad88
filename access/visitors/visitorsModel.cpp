/*
 * Reads one visitor pass from a JSON element and formats its times. fromJson fills each field
 * through two lenient readers, numberField for counts and times and textField for texts, both
 * falling back to zero or an empty text. timeText turns milliseconds into a local date text, but
 * only within a bounded range of seconds.
 */
#include "access/visitors/visitorsModel.h"

#include "platform/foundation/DateFormat.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>

namespace {

// About ±280 years around 1970: the clock's nanosecond time points hold them without overflow.
constexpr int64_t kMaxSeconds { 8'800'000'000 };

int64_t numberField(const nlohmann::json& element, const char* name)
{
    auto found = element.find(name);
    if (found == element.end())
        return 0;
    // An unsigned value above INT64_MAX reads as zero rather than being converted.
    if (found->is_number_integer())
        return found->is_number_unsigned() && found->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
            ? 0
            : found->get<int64_t>();
    if (found->is_number_float()) {
        // Floats are truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
        auto value = found->get<double>();
        // Within ±2^62 the conversion is defined; anything larger is no number a pass holds.
        return std::isfinite(value) && std::fabs(value) < 4.6e18 ? static_cast<int64_t>(value) : 0;
    }
    if (found->is_string()) {
        auto& text = found->get_ref<const std::string&>();
        int64_t value { 0 };
        // from_chars takes an optional minus and decimal digits and stops at the first other
        // character: "12ab" gives 12, while "", " 12" and "+12" give 0, as does a number beyond
        // int64_t.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() ? value : 0;
    }
    return 0;
}

std::string textField(const nlohmann::json& element, const char* name)
{
    auto found = element.find(name);
    if (found == element.end())
        return {};
    if (found->is_string())
        return found->get<std::string>();
    // A number becomes its JSON text, 12 as "12" and 1.5 as "1.5"; booleans and null give an empty
    // text.
    if (found->is_number())
        return found->dump();
    return {};
}

}

visitorsModel visitorsModel::fromJson(const nlohmann::json& element)
{
    visitorsModel model;
    // A non-object element gives the default model.
    if (!element.is_object())
        return model;
    model.visitorName = textField(element, "visitorName");
    model.total = numberField(element, "total");
    model.target = textField(element, "target");
    model.driveCar = numberField(element, "driveCar");
    model.startTime = numberField(element, "startTime");
    model.endTime = numberField(element, "endTime");
    model.times = numberField(element, "times");
    model.keyUrl = textField(element, "keyUrl");
    model.projectId = textField(element, "projectId");
    return model;
}

std::string visitorsModel::timeText(int64_t milliseconds)
{
    // Integer division drops the milliseconds: 1500 gives 1 and -1500 gives -1.
    auto seconds = milliseconds / 1000;
    // Seconds outside the range give an empty text instead of a date.
    if (seconds > kMaxSeconds || seconds < -kMaxSeconds)
        return {};
    return foundation::DateFormat::format(
        foundation::Clock::TimePoint { std::chrono::seconds { seconds } }, "yyyy-MM-dd HH:mm:ss");
}
