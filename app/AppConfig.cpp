/*
 * Reads every configured value from the shared settings store on each call; nothing is cached.
 * Each service base goes through base(): its own key wins, and otherwise the operator root is
 * joined with a fixed path. Either way the result ends in a slash. Numeric settings are parsed
 * strictly and fall back to a built-in value, with a logged warning, when they don't parse.
 */
#include "app/AppConfig.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

#include <charconv>
#include <optional>
#include <system_error>

namespace {

const char* const kDefaultOperator = "http://127.0.0.1:8090/";

std::string withSlash(std::string base)
{
    // An empty base stays empty rather than becoming "/".
    if (!base.empty() && base.back() != '/')
        base.push_back('/');
    return base;
}

std::string base(const char* key, const std::string& pathBelowOperator)
{
    auto& settings = foundation::Settings::shared();
    // A stored value is taken as given, even an empty one, which withSlash then leaves empty.
    if (auto value = settings.get(key))
        return withSlash(*value);
    auto root = settings.get("operator_base", kDefaultOperator);
    return withSlash(withSlash(root) + pathBelowOperator);
}

// "0" to "255" or "0x00" to "0xFF" (either case), nothing else.
std::optional<uint8_t> parseByte(const std::string& text)
{
    // Hex needs at least one digit after the prefix: "0x" alone has size 2, so it is read as
    // decimal and fails on 'x'.
    bool hex { text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') };
    auto digits = hex ? text.substr(2) : text;
    if (digits.empty())
        return std::nullopt;
    unsigned value { 0 };
    for (char c : digits) {
        int digit { -1 };
        // Letters count only in hex, so a decimal "1a" fails, and so does any space in the
        // setting.
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        // Checking after every digit stops overflow and rejects early: "256" fails on its last
        // digit and "0x100" on its third, while "000255" still passes.
        if (value > 0xFF)
            return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

}

namespace AppConfig {

std::string webAppBase() { return base("app_server_base", "kvtapp/"); }
std::string fileServerBase() { return base("file_server_base", "files/"); }
std::string fileUploadBase() { return base("file_upload_base", "filemanager/"); }
std::string smsGatewayRoot1() { return base("sms_gateway_root_1", ""); }
std::string smsGatewayRoot2() { return base("sms_gateway_root_2", "sms2/"); }
std::string doorServiceBase() { return base("door_service_base", ""); }
std::string marketServiceBase() { return base("market_service_base", ""); }
std::string parcelQrBase() { return base("parcel_qr_base", "pmw/"); }
std::string parcelQueryBase() { return base("parcel_query_base", "parcelquery/"); }
// Unlike the bases, the SMS account and password have no fallback beyond empty and are returned as
// stored.
std::string smsAccount() { return foundation::Settings::shared().get("sms_account", ""); }
std::string smsPassword() { return foundation::Settings::shared().get("sms_password", ""); }

std::string crashReportAppId() { return foundation::Settings::shared().get("crash_report_app_id", "000000000"); }
std::string pushAppKey() { return foundation::Settings::shared().get("push_app_key", std::string(24, '0')); }
std::string weChatAppId() { return foundation::Settings::shared().get("wechat_app_id", "wx" + std::string(16, '0')); }
std::string weChatAppSecret() { return foundation::Settings::shared().get("wechat_app_secret", std::string(32, '0')); }

std::string alipayPartner() { return foundation::Settings::shared().get("alipay_partner", ""); }
std::string alipaySeller() { return foundation::Settings::shared().get("alipay_seller", ""); }
std::string alipayPrivateKey() { return foundation::Settings::shared().get("alipay_private_key", ""); }
std::string alipayPublicKey() { return foundation::Settings::shared().get("alipay_public_key", ""); }
std::string alipayShowUrl() { return foundation::Settings::shared().get("alipay_show_url", "m.alipay.com"); }
std::string weChatPayMchId() { return foundation::Settings::shared().get("wechat_pay_mch_id", ""); }
std::string weChatPayApiKey() { return foundation::Settings::shared().get("wechat_pay_api_key", ""); }
std::string weChatPayApiBase()
{
    // The signed unified order goes only to the merchant API the settings name, never to the operator's host.
    auto value = foundation::Settings::shared().get("wechat_pay_api_base", "");
    // An unset value stays empty instead of becoming "/".
    return value.empty() ? value : withSlash(value);
}
std::string weChatPayBody() { return foundation::Settings::shared().get("wechat_pay_body", ""); }

uint8_t doorScrambleByte()
{
    constexpr uint8_t kDefault { 0x5A };
    auto text = foundation::Settings::shared().get("door_scramble_byte");
    if (!text)
        return kDefault;
    auto value = parseByte(*text);
    // A value that is present but doesn't parse gets the same default as a missing one, plus a
    // warning.
    if (!value) {
        foundation::Log::warning("door_scramble_byte is not a byte from 0 to 255; the default is used");
        return kDefault;
    }
    return *value;
}

std::string doorQrKeyPrefix() { return foundation::Settings::shared().get("door_qr_key_prefix", "wmbk"); }

std::string doorLogApiKey() { return foundation::Settings::shared().get("door_log_api_key", "QRV_MTX"); }

std::string testAccountPhone() { return foundation::Settings::shared().get("test_account_phone", "15802469357"); }

std::string testAccountCode() { return foundation::Settings::shared().get("test_account_code", "240917"); }

size_t replyBodyLimit()
{
    constexpr size_t fallback = 4 * 1024 * 1024;
    auto setting = foundation::Settings::shared().get("reply_body_limit");
    if (!setting)
        return fallback;
    size_t bytes = 0;
    // from_chars into size_t takes digits only, with no sign or leading space: "-5" fails, and a
    // value too large gives out-of-range. The end check rejects trailing text such as "4096kb",
    // and zero is refused. "1048576" gives 1 MiB.
    auto [end, error] = std::from_chars(setting->data(), setting->data() + setting->size(), bytes);
    if (error != std::errc() || end != setting->data() + setting->size() || bytes == 0) {
        foundation::Log::warning("reply_body_limit \"" + *setting + "\" is not a positive number of bytes; using "
            + std::to_string(fallback));
        return fallback;
    }
    return bytes;
}

// Only operator_base is written. Because every getter reads the settings afresh, each base without
// its own key uses the new root on its next call.
void useOperatorAt(const std::string& baseURL) { foundation::Settings::shared().set("operator_base", baseURL); }

}
