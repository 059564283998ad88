#include "app/Common.h"

#include "app/AppConfig.h"
#include "app/LoginConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>

namespace {

const char* const kSubOrderSecondKey = "subOrderNoSecond";
const char* const kSubOrderLastKey = "subOrderNoLast";
const char* const kPropertyBillSecondKey = "propertyBillNoSecond";
// A clock set back by more than this is believed rather than waited for.
constexpr int64_t kSubOrderCatchUp = 60;

std::string orderNumber(
    char letter, const std::string& tail, std::chrono::system_clock::time_point when = foundation::Clock::now())
{
    const auto& login = LoginConfig::Instance();
    std::string number(1, letter);
    number += foundation::DateFormat::format(when, "yyMMddHHmmss");
    if (login.userLogged())
        number += login.userID();
    number += tail;
    return number;
}

}

std::optional<std::string> Common::refusalReason(const std::optional<std::string>& reply)
{
    // About forty Chinese characters: what the bottom toast shows on two lines.
    constexpr size_t kLongestReason = 120;
    if (!reply)
        return std::nullopt;
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(reply->begin(), reply->end(), isSpace);
    auto last = std::find_if_not(reply->rbegin(), reply->rend(), isSpace).base();
    if (first >= last)
        return std::nullopt;
    std::string text(first, last);
    bool bareCode
        = std::all_of(text.begin(), text.end(), [&](unsigned char c) { return std::isdigit(c) != 0 || isSpace(c); });
    if (bareCode || text.size() > kLongestReason || text.find('<') != std::string::npos)
        return std::nullopt;
    return text;
}

bool Common::checkNetworkStatus()
{
    auto status = LoginConfig::Instance().getNetStatus().value_or(0);
    return status == 1 || status == 2;
}

bool Common::checkPhoneNumInput(const std::string& text)
{
    if (text.empty() || !validateNumber(text))
        return false;
    auto firstSignificant = text.find_first_not_of('0');
    if (firstSignificant == std::string::npos)
        return false;
    // Anything longer than 11 significant digits is out of range, however large.
    auto digits = text.substr(firstSignificant);
    if (digits.size() > 11)
        return false;
    auto value = std::stoll(digits);
    return value > 9999999999LL && value < 20000000000LL;
}

bool Common::validateNumber(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Common::vaildString(const std::optional<std::string>& text) { return text.value_or(""); }

std::string Common::setCorrectURL(const std::optional<std::string>& path)
{
    return setCorrectURLByServer(AppConfig::fileServerBase(), path);
}

std::string Common::setCorrectURLByServer(const std::string& base, const std::optional<std::string>& path)
{
    if (!path || path->empty())
        return {};
    return base + *path;
}

std::string Common::MD5With(const std::string& text)
{
    auto hex = foundation::Crypto::md5Hex(std::string_view(text.c_str()));
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::toupper(c); });
    return hex;
}

std::string Common::getUUIDString() { return foundation::Crypto::uuidString(); }

std::optional<nlohmann::json> Common::getArrayFromJson(const std::string& text)
{
    auto value = foundation::parseBoundedJson(text);
    if (value.is_discarded() || !value.is_structured())
        return std::nullopt;
    return value;
}

std::string Common::createMainOrderNo()
{
    return orderNumber('M', std::to_string(foundation::Random::shared().uniform(0, 9999)));
}

// A sub-order number holds the time only to the second and sub numbers count from 1 in every submission, so a
// quick resubmission would repeat the numbers of the one before. A sub number no higher than the last one given
// in the same second starts a new submission, whose numbers take the next second; while the clock has not caught
// up with the seconds given, they keep counting from the last one. The last second and sub number live in the
// user defaults, so a restart within the second does not repeat them either.
std::string Common::createSubOrderNoWithSubNo(int64_t subNo)
{
    using namespace std::chrono;
    auto& defaults = foundation::UserDefaults::standard();
    auto now = floor<seconds>(foundation::Clock::now());
    auto second = now.time_since_epoch().count();
    auto lastSecond = defaults.integer(kSubOrderSecondKey);
    if (second <= lastSecond && lastSecond - second < kSubOrderCatchUp)
        second = subNo > defaults.integer(kSubOrderLastKey) ? lastSecond : lastSecond + 1;
    defaults.setInteger(kSubOrderSecondKey, second);
    defaults.setInteger(kSubOrderLastKey, subNo);
    return orderNumber('S', std::to_string(subNo), system_clock::time_point(seconds(second)));
}

// A property-bill number is a payment's trade number, and holds the time only to the second: a second number within
// the same second (a second bill paid at once) takes the next second, so that each payment has its own. The last
// second given lives in the user defaults, so a restart within the second does not repeat it either.
std::string Common::createPropertyBillOrderNo()
{
    using namespace std::chrono;
    auto& defaults = foundation::UserDefaults::standard();
    auto second = floor<seconds>(foundation::Clock::now()).time_since_epoch().count();
    auto lastSecond = defaults.integer(kPropertyBillSecondKey);
    if (second <= lastSecond && lastSecond - second < kSubOrderCatchUp)
        second = lastSecond + 1;
    defaults.setInteger(kPropertyBillSecondKey, second);
    return orderNumber('G', "1", system_clock::time_point(seconds(second)));
}
