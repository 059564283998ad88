#pragma once

#include "app/AppToast.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/AlipayClient.h"
#include "platform/kits/AppSwitch.h"
#include "platform/kits/CrashReporter.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/kits/SocialKit.h"
#include "platform/kits/Statistics.h"
#include "platform/kits/WeChatClient.h"
#include "platform/location/Geocoder.h"
#include "platform/location/LocationManager.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace apptest {

// Everything the app delegate touches that outlives a test: the phone's services, the outside kits, the
// screen makers and the shared toast.
inline void resetPlatform()
{
    // A reply still under way from the test before would act in the next one (a toast over its page): every one is
    // taken in first, five seconds at the most.
    foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }, std::chrono::seconds(5));
    kits::PushClient::shared().reset();
    kits::Statistics::shared().reset();
    kits::CrashReporter::shared().reset();
    kits::WeChatClient::shared().reset();
    kits::SocialKit::shared().reset();
    kits::AlipayClient::shared().reset();
    kits::AppSwitch::shared().reset();
    kits::SimulatedWallet::shared().reset();
    // The app's own telling of a payment is what tests check; a test of the wallet's notice turns it on.
    kits::SimulatedWallet::shared().setNotices(false);
    ui::Application::shared().reset();
    net::Reachability::shared().reset();
    location::LocationManager::reset();
    location::Geocoder::reset();
    LoginConfig::setRevokeAuthorization({});
    Screens::shared() = {};
    AppToast::shareInstance()->removeFromSuperview();
    for (auto& alert : ui::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
}

// Collects the log lines of one test.
class LogCapture {
public:
    LogCapture()
    {
        foundation::Log::setSink([this](foundation::Log::Level, const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~LogCapture() { foundation::Log::setSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    size_t count(const std::string& part) const
    {
        size_t n = 0;
        for (auto& line : lines())
            n += line.find(part) != std::string::npos;
        return n;
    }
    bool contains(const std::string& part) const { return count(part) > 0; }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

}
