#include "platform/kits/AlipayClient.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/AppSwitch.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/kits/Url.h"

#include <algorithm>
#include <cctype>

namespace kits {

namespace {

    bool isTrue(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text == "true" || text == "yes" || text == "1";
    }

    // The paid order comes back with its fields and a success flag before its signature.
    std::string paidResult(const std::string& order)
    {
        const std::string flag = "&success=\"true\"";
        auto signature = std::min(order.find("&sign_type="), order.find("&sign="));
        if (signature == std::string::npos)
            return order + flag;
        return order.substr(0, signature) + flag + order.substr(signature);
    }

    AlipayClient::Result resultFor(Outcome outcome, const std::string& order)
    {
        switch (outcome) {
        case Outcome::Success:
            return { { "resultStatus", "9000" }, { "memo", "" }, { "result", paidResult(order) } };
        case Outcome::Cancel:
            return { { "resultStatus", "6001" }, { "memo", "用户中途取消" }, { "result", "" } };
        case Outcome::Failure:
            break;
        }
        return { { "resultStatus", "4000" }, { "memo", "订单支付失败" }, { "result", "" } };
    }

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
    m_calls.push_back({ "payOrder", { orderString, scheme } });
    if (orderString.empty()) {
        answer({ { "resultStatus", "4000" }, { "memo", "订单参数错误" }, { "result", "" } }, std::move(callback));
        return;
    }
    m_orders.push_back(orderString);
    auto result = resultFor(SimulatedWallet::shared().pay(SimulatedWallet::Platform::Alipay, orderString), orderString);

    if (!isAppInstalled() || !isSchemeName(scheme)) {
        answer(std::move(result), std::move(callback));
        return;
    }
    m_waiting = std::move(callback);
    std::string url = scheme + "://safepay/?resultStatus=" + Url::percentEncode(result["resultStatus"])
        + "&memo=" + Url::percentEncode(result["memo"]) + "&result=" + Url::percentEncode(result["result"]);
    foundation::RunLoop::main().post([this, generation = m_generation, url] {
        if (generation != m_generation)
            return;
        if (!AppSwitch::shared().open(url, SourceApplication))
            foundation::Log::warning("AlipayClient: the app took no payment result from Alipay");
    });
}

bool AlipayClient::processOrderWithPaymentResult(const std::string& url, Callback standbyCallback)
{
    if (Url::host(url) != "safepay")
        return false;
    // A hand-over without a status is no proof of payment.
    Result result { { "resultStatus", Url::queryValue(url, "resultStatus").value_or("4000") },
        { "memo", Url::queryValue(url, "memo").value_or("") },
        { "result", Url::queryValue(url, "result").value_or("") } };
    if (result["resultStatus"].empty())
        result["resultStatus"] = "4000";
    m_calls.push_back({ "processOrderWithPaymentResult", { result["resultStatus"] } });
    Callback callback = m_waiting ? std::move(m_waiting) : std::move(standbyCallback);
    m_waiting = nullptr;
    if (callback)
        callback(result);
    return true;
}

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

void AlipayClient::reset()
{
    auto generation = m_generation + 1;
    *this = AlipayClient();
    m_generation = generation;
}

}
