/*
 * Reads the code and subCode entries of a reply as texts, so CashCouponReply::is can compare them.
 * parse leaves both absent when the text is not a JSON object. textOf turns each entry into text
 * and returns nothing for arrays, objects and any other kind.
 */
#include "home/tab/CashCouponReply.h"
#include "platform/foundation/JsonText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

namespace {

std::optional<std::string> textOf(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return value.get<std::string>();
    case nlohmann::json::value_t::number_integer:
        return std::to_string(value.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return std::to_string(value.get<uint64_t>());
    case nlohmann::json::value_t::number_float: {
        // 0.0 and 1e1 are the numbers 0 and 10; anything with a fraction keeps its JSON text.
        auto number = value.get<double>();
        // The 9.0e15 bound keeps the cast to int64_t exact; values like 2.5 or 1e20 keep their
        // dumped JSON text instead.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return std::to_string(static_cast<int64_t>(number));
        return value.dump();
    }
    case nlohmann::json::value_t::boolean:
    case nlohmann::json::value_t::null:
        return value.dump();
    default:
        return std::nullopt;
    }
}

std::optional<std::string> entry(const nlohmann::json& object, const char* name)
{
    auto found = object.find(name);
    // A missing entry stays absent rather than becoming empty text, so it never equals an expected
    // code.
    if (found == object.end())
        return std::nullopt;
    return textOf(*found);
}

}

CashCouponReply CashCouponReply::parse(const std::string& text)
{
    CashCouponReply reply;
    auto json = foundation::parseBoundedJson(text);
    if (!json.is_object())
        return reply;
    reply.code = entry(json, "code");
    reply.subCode = entry(json, "subCode");
    return reply;
}
