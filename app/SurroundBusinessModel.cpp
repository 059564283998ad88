/*
 * Reads a nearby business's record fields as raw optional texts and derives display values from
 * them: a score bounded to 0–5, the first picture path, the tag list and a dialable tel link.
 * split is the shared helper. It cuts at every separator and keeps empty pieces, so it always
 * returns at least one part, and firstPicture and tags rely on that.
 */
#include "app/SurroundBusinessModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start { 0 };
    // Empty text gives one empty part; "a,,b" gives "a", "", "b".
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

}

void SurroundBusinessModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    address = valueFor(record, "address");
    businessId = valueFor(record, "businessId");
    businessName = valueFor(record, "businessName");
    businessPicUrl = valueFor(record, "businessPicUrl");
    phone = valueFor(record, "phone");
    longitude = valueFor(record, "longitude");
    latitude = valueFor(record, "latitude");
    distance = valueFor(record, "distance");
    descp = valueFor(record, "description");
    perConsumption = valueFor(record, "perConsumption");
    score = valueFor(record, "score");
    label = valueFor(record, "label");
    reviewNumber = valueFor(record, "reviewNumber");
    isVerified = valueFor(record, "isVerified");
}

double SurroundBusinessModel::scoreValue() const
{
    if (!score)
        return 0;
    auto text = *score;
    // Only spaces are skipped. from_chars reads the longest number and ignores the rest, so "4.5
    // stars" gives 4.5, while a leading '+' fails and reads 0.
    auto begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return 0;
    double value { 0 };
    auto [end, error] = std::from_chars(text.data() + begin, text.data() + text.size(), value);
    // NaN or infinity reads 0; "7" is clamped to 5.
    if (error != std::errc() || !std::isfinite(value))
        return 0;
    return std::clamp(value, 0.0, 5.0);
}

std::optional<std::string> SurroundBusinessModel::firstPicture() const
{
    if (!businessPicUrl || businessPicUrl->empty())
        return std::nullopt;
    // front() always has an element because split returns at least one part; ",a.jpg" gives an
    // empty first part and so no picture.
    auto first = split(*businessPicUrl, ',').front();
    if (first.empty())
        return std::nullopt;
    return first;
}

std::vector<std::string> SurroundBusinessModel::tags() const { return split(label.value_or(""), '|'); }

std::optional<std::string> SurroundBusinessModel::telURL() const
{
    if (!phone)
        return std::nullopt;
    bool anyDigit { false };
    // "(010) 1234-5" passes; "tel:123" fails on ':', and "+- " fails because it has no digit.
    for (char c : *phone) {
        if (c >= '0' && c <= '9')
            anyDigit = true;
        else if (std::string_view("+-*#() ").find(c) == std::string_view::npos)
            return std::nullopt;
    }
    if (!anyDigit)
        return std::nullopt;
    return "tel://" + *phone;
}
