/*
 * Simulates the payment client. payOrder records the order, checks its trailing merchant RSA
 * signature with the key from settings, asks the simulated wallet for an outcome and builds a
 * signed result map. Without the app installed, or with an unusable scheme, answer hands the
 * result to the callback on the main run loop; otherwise the callback waits in m_waiting while a
 * posted task opens a "<scheme>://safepay/?..." URL through the AppSwitch, and
 * processOrderWithPaymentResult releases it. m_generation, bumped by reset, turns tasks queued
 * before a reset into no-ops.
 */
#include "platform/kits/AlipayClient.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/AppSwitch.h"
#include "platform/kits/PaymentSignature.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/kits/Url.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace kits {

namespace {

    // Takes its text by value so it can lower it in place: "TRUE", "Yes" and "1" are true,
    // anything else, including empty text, is false.
    bool isTrue(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text == "true" || text == "yes" || text == "1";
    }

    const char* const kMerchantKeySetting = "standin_alipay_merchant_public_key";
    const char* const kAlipayKeySetting = "standin_alipay_private_key";

    // Turns "%2B" into '+'; a '%' not followed by two hex digits is copied as it stands, and '+'
    // is not turned into a space.
    std::string percentDecoded(const std::string& text)
    {
        auto value = [](char c) {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            return -1;
        };
        std::string decoded;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size() && value(text[i + 1]) >= 0 && value(text[i + 2]) >= 0) {
                decoded += static_cast<char>(value(text[i + 1]) * 16 + value(text[i + 2]));
                i += 2;
            } else {
                decoded += text[i];
            }
        }
        return decoded;
    }

    // The order text before its signature, when the merchant's signature of it verifies.
    std::optional<std::string> verifiedOrder(const std::string& order)
    {
        // The signature must be the last field but one: after its closing quote the order must end
        // exactly with "&sign_type="RSA"", so any other type or any trailing field is refused.
        auto signStart = order.find("&sign=\"");
        if (signStart == std::string::npos)
            return std::nullopt;
        // 7 is the length of &sign=" which comes before the value.
        auto valueStart = signStart + 7;
        auto valueEnd = order.find('"', valueStart);
        if (valueEnd == std::string::npos || order.substr(valueEnd) != "\"&sign_type=\"RSA\"")
            return std::nullopt;
        // The signed content is everything before "&sign=".
        auto content = order.substr(0, signStart);
        auto key = foundation::Settings::shared().get(kMerchantKeySetting, "");
        // An empty key setting refuses every order.
        if (key.empty() || !PaymentSignature::rsaVerify(key, content, percentDecoded(order.substr(valueStart, valueEnd - valueStart))))
            return std::nullopt;
        return content;
    }

    AlipayClient::Result failed(const std::string& memo)
    {
        return { { "resultStatus", "4000" }, { "memo", memo }, { "result", "" } };
    }

    // A paid order comes back with its fields and a success flag, signed by Alipay.
    AlipayClient::Result resultFor(Outcome outcome, const std::string& content)
    {
        // On success the whole result text, with its success flag, is signed; if the key cannot be
        // read the payment is reported as failed with status 4000.
        switch (outcome) {
        case Outcome::Success: {
            auto result = content + "&success=\"true\"";
            auto signature = PaymentSignature::rsaSign(foundation::Settings::shared().get(kAlipayKeySetting, ""), result);
            if (!signature) {
                foundation::Log::warning("AlipayClient: the stand-in Alipay has no key to sign results with");
                return failed("系统繁忙，请稍后再试");
            }
            return { { "resultStatus", "9000" }, { "memo", "" },
                { "result", result + "&sign_type=\"RSA\"&sign=\"" + *signature + "\"" } };
        }
        case Outcome::Cancel:
            return { { "resultStatus", "6001" }, { "memo", "用户中途取消" }, { "result", "" } };
        case Outcome::Failure:
            break;
        }
        // Failure, and any value the switch does not list, ends as a failure.
        return failed("订单支付失败");
    }

    // A scheme must start with a letter and hold only letters, digits, '+', '-' and '.': "myapp"
    // passes, while "9app" or "" sends the answer straight to the callback instead.
    bool isSchemeName(const std::string& scheme)
    {
        return !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0]))
            && std::all_of(scheme.begin(), scheme.end(),
                [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
    }

}

AlipayClient& AlipayClient::shared()
{
    static AlipayClient client;
    return client;
}

bool AlipayClient::isAppInstalled() { return isTrue(foundation::Settings::shared().get("alipay_installed", "false")); }

void AlipayClient::payOrder(const std::string& orderString, const std::string& scheme, Callback callback)
{
    // Every call is recorded, refused ones included; only non-empty orders reach m_orders.
    m_calls.push_back({ "payOrder", { orderString, scheme } });
    if (orderString.empty()) {
        answer({ { "resultStatus", "4000" }, { "memo", "订单参数错误" }, { "result", "" } }, std::move(callback));
        return;
    }
    m_orders.push_back(orderString);
    // Alipay refuses an order whose merchant signature does not verify before anyone is asked to pay.
    auto content = verifiedOrder(orderString);
    // An order whose signature does not verify never reaches the wallet.
    auto result = content
        ? resultFor(SimulatedWallet::shared().pay(SimulatedWallet::Platform::Alipay, orderString), *content)
        : failed("订单签名错误");

    if (!isAppInstalled() || !isSchemeName(scheme)) {
        answer(std::move(result), std::move(callback));
        return;
    }
    // Replacing m_waiting drops any callback still waiting from an earlier order without calling
    // it.
    m_waiting = std::move(callback);
    // Each field is percent-encoded on its own, so the '&', '=' and quotes inside result do not
    // split the query.
    std::string url = scheme + "://safepay/?resultStatus=" + Url::percentEncode(result["resultStatus"])
        + "&memo=" + Url::percentEncode(result["memo"]) + "&result=" + Url::percentEncode(result["result"]);
    // Posted rather than opened at once, so payOrder returns before the app's handler runs; a
    // reset in between makes the generation differ and the URL is never opened.
    foundation::RunLoop::main().post([this, generation = m_generation, url] {
        if (generation != m_generation)
            return;
        if (!AppSwitch::shared().open(url, SourceApplication))
            foundation::Log::warning("AlipayClient: the app took no payment result from Alipay");
    });
}

bool AlipayClient::processOrderWithPaymentResult(const std::string& url, Callback standbyCallback)
{
    // Any other host returns false, so the app's router can try its other handlers.
    if (Url::host(url) != "safepay")
        return false;
    // A hand-over without a status is no proof of payment.
    Result result { { "resultStatus", Url::queryValue(url, "resultStatus").value_or("4000") },
        { "memo", Url::queryValue(url, "memo").value_or("") },
        { "result", Url::queryValue(url, "result").value_or("") } };
    if (result["resultStatus"].empty())
        result["resultStatus"] = "4000";
    m_calls.push_back({ "processOrderWithPaymentResult", { result["resultStatus"] } });
    // The waiting order's callback wins; clearing m_waiting sends a second safepay URL to the
    // standby callback.
    Callback callback = m_waiting ? std::move(m_waiting) : std::move(standbyCallback);
    m_waiting = nullptr;
    if (callback)
        callback(result);
    return true;
}

// Even an immediate refusal is posted, so the callback always runs after payOrder has returned,
// and never after a reset.
void AlipayClient::answer(Result result, Callback callback)
{
    if (!callback)
        return;
    foundation::RunLoop::main().post(
        [this, generation = m_generation, result = std::move(result), callback = std::move(callback)] {
            if (generation == m_generation)
                callback(result);
        });
}

// Assigning a fresh client would put the generation back to 0, so the bumped value is kept aside
// and restored: at 3, reset leaves 4, and a task that captured 3 is dropped.
void AlipayClient::reset()
{
    auto generation = m_generation + 1;
    *this = AlipayClient();
    m_generation = generation;
}

}
