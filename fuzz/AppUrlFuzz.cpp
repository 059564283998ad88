// Reads any bytes as a URL that another app hands to the app delegate, from WeChat, Alipay, another app or
// no known sender. A WeChat payment result may reach the waiting pay page only when WeChat itself sent it.
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/kits/AlipayClient.h"
#include "platform/kits/SocialKit.h"
#include "platform/kits/WeChatClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::shared_ptr<AppDelegate> g_delegate;

const char* const kSenders[]
    = { kits::WeChatClient::SourceApplication, kits::AlipayClient::SourceApplication, "com.example.other", "" };

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    g_delegate = std::make_shared<AppDelegate>();
    std::atexit([] { g_delegate.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string sender = kSenders[data[0] % std::size(kSenders)];
    std::string url(reinterpret_cast<const char*>(data + 1), size - 1);

    kits::WeChatClient::shared().reset();
    kits::WeChatClient::shared().registerApp(AppConfig::weChatAppId());
    kits::AlipayClient::shared().reset();
    kits::SocialKit::shared().reset();
    kits::SocialKit::shared().setWeChat(AppConfig::weChatAppId(), AppConfig::weChatAppSecret());

    int results { 0 };
    g_delegate->setWxPayOKtoDo([&results](bool) { ++results; });
    g_delegate->openURL(url, sender);
    if (results > 0 && sender != kits::WeChatClient::SourceApplication)
        std::abort();
    // Without a sender no payment result is taken.
    results = 0;
    g_delegate->setWxPayOKtoDo([&results](bool) { ++results; });
    g_delegate->handleOpenURL(url);
    if (results > 0)
        std::abort();
    g_delegate->setWxPayOKtoDo(nullptr);
    return 0;
}
