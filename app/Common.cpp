#include "app/Common.h"

#include "app/AppConfig.h"
#include "app/LoginConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Random.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cctype>

namespace {

std::string orderNumber(char letter, const std::string& tail)
{
    const auto& login = LoginConfig::Instance();
    std::string number(1, letter);
    number += foundation::DateFormat::format(foundation::Clock::now(), "yyMMddHHmmss");
    if (login.userLogged())
        number += login.userID();
    number += tail;
    return number;
}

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
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_structured())
        return std::nullopt;
    return value;
}

std::string Common::createMainOrderNo()
{
    return orderNumber('M', std::to_string(foundation::Random::shared().uniform(0, 9999)));
}

std::string Common::createSubOrderNoWithSubNo(int64_t subNo) { return orderNumber('S', std::to_string(subNo)); }

std::string Common::createPropertyBillOrderNo() { return orderNumber('G', "1"); }
