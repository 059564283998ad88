/*
 * Turns two coordinate texts into a map point, accepting a text only when, after trimming spaces,
 * all of it parses as a finite number within the given bound.
 */
#include "neighbourhood/AddressModel.h"

#include <charconv>
#include <cmath>

namespace {

std::optional<double> degrees(const std::optional<std::string>& text, double bound)
{
    if (!text)
        return std::nullopt;
    auto begin = text->find_first_not_of(' ');
    auto last = text->find_last_not_of(' ');
    if (begin == std::string::npos)
        return std::nullopt;
    const char* first = text->data() + begin;
    const char* end = text->data() + last + 1;
    // std::from_chars takes no leading plus sign, so it is skipped here.
    if (*first == '+')
        ++first;
    double value { 0 };
    auto [stop, error] = std::from_chars(first, end, value);
    // "45.5x" fails because parsing stops before the end, while "inf" and "nan" parse but fail the
    // finiteness check.
    if (error != std::errc() || stop != end || !std::isfinite(value) || std::fabs(value) > bound)
        return std::nullopt;
    return value;
}

}

std::optional<AddressModel> AddressModel::fromTexts(
    const std::optional<std::string>& latitude, const std::optional<std::string>& longitude, const std::string& addrName)
{
    auto lat = degrees(latitude, 90);
    auto lon = degrees(longitude, 180);
    if (!lat || !lon)
        return std::nullopt;
    return AddressModel { *lat, *lon, addrName };
}
