#pragma once

#include "platform/kits/RecordedCall.h"
#include "platform/kits/WeChatDelegate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kits {

// The app-side payment request that WeChat Pay signs on the merchant's server.
struct WeChatPayRequest {
    std::string appId; // may be empty: the registered id is meant
    std::string partnerId;
    std::string prepayId;
    std::string package;
    std::string nonceStr;
    uint32_t timeStamp { 0 };
    std::string sign;
    bool operator==(const WeChatPayRequest&) const = default;
};

// The WeChat client library. WeChat is "installed" when the setting "wechat_installed" says so (default
// no). A payment request goes to the simulated WeChat app, which asks the simulated wallet and returns to
// the app later, on the main run loop, with "<appId>://pay/?returnKey=&ret=<code>" through the AppSwitch;
// the app's URL routing hands that back to handleOpenURL, which answers the app's delegate. WeChat pays
// only a complete request for this app whose "sign" is the merchant's MD5 signature of the six other
// values with the API key WeChat Pay knows for the merchant (setting "wechat_pay_api_key"); any other
// request returns with the error code -1 without reaching the wallet.
class WeChatClient {
public:
    static constexpr const char* SourceApplication = "com.tencent.xin";

    static WeChatClient& shared();

    // The id becomes the URL scheme of WeChat's returns, so it must be letters and digits only.
    bool registerApp(const std::string& appId);
    const std::string& appId() const { return m_appId; }
    bool isRegistered() const { return !m_appId.empty(); }
    bool isInstalled() const;

    // False when the app is not registered or WeChat is not installed: nothing is sent then.
    bool sendPayRequest(const WeChatPayRequest& request);

    // Recognises "<appId>://pay..." (a payment result from "ret") and "<appId>://oauth..." (a sign-in, with
    // "code" on success) and answers the delegate at once. False for any other URL.
    bool handleOpenURL(const std::string& url, WeChatDelegate* delegate);

    const std::vector<WeChatPayRequest>& payRequests() const { return m_payRequests; }
    const std::vector<RecordedCall>& calls() const { return m_calls; }

    void reset();

private:
    WeChatClient() = default;

    std::string m_appId;
    std::vector<WeChatPayRequest> m_payRequests;
    std::vector<RecordedCall> m_calls;
    unsigned m_generation { 0 };
};

}
