/*
 * Stands in for the WeChat client library. It records each call and checks a payment request the
 * way WeChat would. It asks the simulated wallet for an outcome, then later opens a return URL
 * through the AppSwitch, which the app routes back to handleOpenURL. Registration comes first: the
 * app id is required by sendPayRequest and is also the only URL scheme that handleOpenURL accepts.
 * reset() bumps a generation counter, which drops returns still queued on the main run loop.
 */
#include "platform/kits/WeChatClient.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/AppSwitch.h"
#include "platform/kits/PaymentSignature.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/kits/Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace kits {

namespace {

    std::string lowercased(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    bool isTrue(const std::string& text)
    {
        auto lower = lowercased(text);
        // Case-insensitive, so "YES" or "True" count, while "on" or an empty value do not.
        return lower == "true" || lower == "yes" || lower == "1";
    }

    int codeOf(Outcome outcome)
    {
        switch (outcome) {
        case Outcome::Success:
            return WeChatResponse::Success;
        case Outcome::Cancel:
            return WeChatResponse::UserCancel;
        case Outcome::Failure:
            return WeChatResponse::Common;
        }
        return WeChatResponse::Common;
    }

    // A missing or malformed "ret" is a failure, never a success.
    int parseCode(const std::optional<std::string>& text)
    {
        if (!text || text->empty())
            return WeChatResponse::Common;
        int value = 0;
        const char* end = text->data() + text->size();
        // For example "-2" gives -2, while "0x", " 0" or "+1" make from_chars fail or stop early,
        // and each reads as -1.
        auto [rest, error] = std::from_chars(text->data(), end, value);
        if (error != std::errc {} || rest != end)
            return WeChatResponse::Common;
        return value;
    }

}

WeChatClient& WeChatClient::shared()
{
    static WeChatClient client;
    return client;
}

bool WeChatClient::registerApp(const std::string& appId)
{
    m_calls.push_back({ "registerApp", { appId } });
    bool valid
        = !appId.empty() && std::all_of(appId.begin(), appId.end(), [](unsigned char c) { return std::isalnum(c); });
    if (!valid) {
        foundation::Log::warning("WeChatClient: refusing an application id that is not letters and digits");
        return false;
    }
    m_appId = appId;
    return true;
}

bool WeChatClient::isInstalled() const
{
    return isTrue(foundation::Settings::shared().get("wechat_installed", "false"));
}

bool WeChatClient::sendPayRequest(const WeChatPayRequest& request)
{
    m_calls.push_back({ "sendPayRequest", { request.partnerId, request.prepayId } });
    if (!isRegistered()) {
        foundation::Log::warning("WeChatClient: payment request before registerApp");
        return false;
    }
    // When WeChat is not installed, nothing is logged, kept in payRequests or returned to the app.
    if (!isInstalled())
        return false;
    // Kept before WeChat's own checks, so payRequests() also lists requests that WeChat will
    // refuse.
    m_payRequests.push_back(request);

    // WeChat refuses a request for another app or with a missing field before it reaches the wallet.
    bool complete = !request.partnerId.empty() && !request.prepayId.empty() && !request.package.empty()
        && !request.nonceStr.empty() && !request.sign.empty();
    bool sameApp = request.appId.empty() || request.appId == m_appId;
    // The request must carry the merchant's signature of its six values, made with the API key that
    // WeChat Pay knows for the merchant.
    auto apiKey = foundation::Settings::shared().get("wechat_pay_api_key", "");
    // The signed "appid" is the one sameApp accepted: the request's own, or the registered id when
    // it is empty. The timestamp is signed as its decimal text.
    std::map<std::string, std::string> signedFields { { "appid", request.appId.empty() ? m_appId : request.appId },
        { "noncestr", request.nonceStr }, { "package", request.package }, { "partnerid", request.partnerId },
        { "prepayid", request.prepayId }, { "timestamp", std::to_string(request.timeStamp) } };
    // With no API key set, no request counts as signed, so every payment returns with -1.
    bool signedByMerchant = !apiKey.empty() && PaymentSignature::weChatSign(signedFields, apiKey) == request.sign;
    int code = WeChatResponse::Common;
    if (complete && sameApp && signedByMerchant)
        code = codeOf(SimulatedWallet::shared().pay(SimulatedWallet::Platform::WeChatPay, request.prepayId));
    else
        foundation::Log::warning("WeChatClient: WeChat refused an incomplete or unsigned payment request");

    std::string url = m_appId + "://pay/?returnKey=&ret=" + std::to_string(code);
    // The captured generation lets a reset() made before this runs drop the return.
    foundation::RunLoop::main().post([this, generation = m_generation, url] {
        if (generation != m_generation)
            return;
        if (!AppSwitch::shared().open(url, SourceApplication))
            foundation::Log::warning("WeChatClient: the app took no payment result from WeChat");
    });
    // True means WeChat took the request, even one it refused. The result reaches the app only
    // through the return URL.
    return true;
}

bool WeChatClient::handleOpenURL(const std::string& url, WeChatDelegate* delegate)
{
    if (m_appId.empty() || Url::scheme(url) != lowercased(m_appId))
        return false;
    WeChatResponse response;
    auto host = Url::host(url);
    if (host == "pay") {
        response.kind = WeChatResponse::Kind::Pay;
        response.errCode = parseCode(Url::queryValue(url, "ret"));
        response.returnKey = Url::queryValue(url, "returnKey").value_or("");
    } else if (host == "oauth") {
        response.kind = WeChatResponse::Kind::Auth;
        response.code = Url::queryValue(url, "code").value_or("");
        response.state = Url::queryValue(url, "state").value_or("");
        // A present code counts as success whatever "ret" says. Without one, even "ret=0" ends as
        // a failure, as the next check makes sure.
        response.errCode = response.code.empty() ? parseCode(Url::queryValue(url, "ret")) : WeChatResponse::Success;
        if (response.code.empty() && response.errCode == WeChatResponse::Success)
            response.errCode = WeChatResponse::Common;
    } else {
        return false;
    }
    response.errStr = Url::queryValue(url, "errStr").value_or("");
    m_calls.push_back({ "handleOpenURL", { host, std::to_string(response.errCode) } });
    if (delegate)
        delegate->onResp(response);
    return true;
}

void WeChatClient::reset()
{
    // Computed before the assignment resets m_generation to zero. Otherwise a return posted while
    // the generation was 0 would still run after the reset.
    auto generation = m_generation + 1;
    *this = WeChatClient();
    m_generation = generation;
}

}
