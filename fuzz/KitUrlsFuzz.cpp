// Reads any bytes as a URL that another app hands back to the kits: the URL pieces, WeChat's payment and
// sign-in returns, Alipay's payment return and the social kit's sign-in return.
#include "platform/foundation/Log.h"
#include "platform/kits/AlipayClient.h"
#include "platform/kits/SocialKit.h"
#include "platform/kits/Url.h"
#include "platform/kits/WeChatClient.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const char* const kAppId = "wx0123456789abcdef";

struct Answers : kits::WeChatDelegate {
    void onResp(const kits::WeChatResponse&) override { ++count; }
    int count { 0 };
};

bool isLower(const std::string& text)
{
    for (unsigned char c : text) {
        if (std::isupper(c))
            return false;
    }
    return true;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string url(reinterpret_cast<const char*>(data), size);

    auto scheme = kits::Url::scheme(url);
    if (!isLower(scheme) || scheme.find_first_of(":/?#") != std::string::npos)
        std::abort();
    auto host = kits::Url::host(url);
    if (!isLower(host) || host.find_first_of("/?#") != std::string::npos || (!host.empty() && scheme.empty()))
        std::abort();
    // A value reads as the first pair of its name.
    auto items = kits::Url::queryItems(url);
    for (auto& [name, value] : items) {
        auto found = kits::Url::queryValue(url, name);
        if (!found)
            std::abort();
        for (auto& [otherName, otherValue] : items) {
            if (otherName == name) {
                if (*found != otherValue)
                    std::abort();
                break;
            }
        }
    }
    // Any text escaped into a query reads back as itself.
    auto carried = "x://h/?k=" + kits::Url::percentEncode(url) + "&z=1#k=2";
    if (kits::Url::queryValue(carried, "k") != url || kits::Url::host(carried) != "h")
        std::abort();

    auto& wechat = kits::WeChatClient::shared();
    wechat.reset();
    wechat.registerApp(kAppId);
    Answers answers;
    bool forWeChat = scheme == kAppId && (host == "pay" || host == "oauth");
    if (wechat.handleOpenURL(url, &answers) != forWeChat || answers.count != (forWeChat ? 1 : 0))
        std::abort();

    auto& alipay = kits::AlipayClient::shared();
    alipay.reset();
    int results { 0 };
    bool paid = alipay.processOrderWithPaymentResult(url, [&results](const kits::AlipayClient::Result& result) {
        // A return without a status is no proof of payment.
        if (result.at("resultStatus").empty())
            std::abort();
        ++results;
    });
    if (paid != (host == "safepay") || results != (paid ? 1 : 0))
        std::abort();

    // No sign-in waits, so a return is taken or refused without answering anyone.
    auto& social = kits::SocialKit::shared();
    social.reset();
    social.setWeChat(kAppId, "secret");
    if (social.handleOpenURL(url) != (scheme == kAppId && host == "oauth"))
        std::abort();
    return 0;
}
