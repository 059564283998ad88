#pragma once

#include "platform/kits/RecordedCall.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kits {

// The Alipay client library. An order goes to the simulated wallet once its merchant signature
// (sign="<percent-escaped Base64>"&sign_type="RSA" at its end) verifies with the merchant's public key
// (setting "standin_alipay_merchant_public_key"); the result is a dictionary with "resultStatus" ("9000"
// paid, "6001" cancelled, "4000" failed or refused), "memo" and "result": for a payment, the order's
// fields with success="true", then sign_type="RSA" and sign="<Base64>", Alipay's signature of everything
// before "&sign_type=" made with the stand-in Alipay key (setting "standin_alipay_private_key"). Without the Alipay app (setting "alipay_installed", default no) the
// library pays on its own page and answers the callback on the main run loop; with it, the Alipay app
// returns to the app through the AppSwitch with "<scheme>://safepay/?...", and the app hands that URL to
// processOrderWithPaymentResult, which answers the callback of the order still waiting.
class AlipayClient {
public:
    static constexpr const char* SourceApplication = "com.alipay.iphoneclient";
    using Result = std::map<std::string, std::string>;
    using Callback = std::function<void(const Result&)>;

    static AlipayClient& shared();
    static bool isAppInstalled();

    void payOrder(const std::string& orderString, const std::string& scheme, Callback callback);
    // For a "safepay" URL: answers the waiting order's callback, or the standby callback when none waits.
    // False for any other URL.
    bool processOrderWithPaymentResult(const std::string& url, Callback standbyCallback);

    const std::vector<std::string>& orders() const { return m_orders; }
    const std::vector<RecordedCall>& calls() const { return m_calls; }
    bool isWaiting() const { return static_cast<bool>(m_waiting); }

    void reset();

private:
    AlipayClient() = default;
    void answer(Result result, Callback callback);

    Callback m_waiting;
    std::vector<std::string> m_orders;
    std::vector<RecordedCall> m_calls;
    unsigned m_generation { 0 };
};

}
