#pragma once

#include "home/tab/HomeCashCoupon.h"
#include "home/tab/HomeShakeToOpen.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/ImageView.h"
#include "server/DoorKeyService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "tests/access/DoorPageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace homedoor {

using namespace std::chrono_literals;

// The home page on a visible window, signed in as the demo resident 1001 in project 1, against the stand-in
// operator with the demo data and every service module (the door-key service's "now" is the test clock),
// the simulated air and a fixed clock. The coupon is not due unless a test says so before SetUp ends.
class HomeDoorFixture : public doorpage::DoorPageFixture<HomeViewController> {
protected:
    void SetUp() override
    {
        DoorPageFixture::SetUp();
        std::filesystem::copy(BRELLISK_DEMO_DATA, dataDir, std::filesystem::copy_options::recursive);
        setHouses({ "1" });
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        keys().setNow([] { return foundation::Clock::now(); });
        if (!couponDue)
            marketing().scriptReply(operatorstub::MarketingService::kCheckPath, R"({"code":"0","subCode":"20"})");
        services->install(server);
        ASSERT_NO_FATAL_FAILURE(startOperator());
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setString("projectId", "1");
        defaults.setString("projectName", "阳光花园");
        showPage();
        settle([&] { return keys().doorRequests() >= 1 && marketing().checks() >= 1 && net::HttpClient::inFlight() == 0; });
        server.clearRequests();
    }

    operatorstub::DoorKeyService& doorKeys() override { return keys(); }
    operatorstub::DoorKeyService& keys() { return services->module<operatorstub::DoorKeyService>(); }
    operatorstub::MarketingService& marketing() { return services->module<operatorstub::MarketingService>(); }
    HomeShakeToOpen& shake() { return *page->shakeToOpen(); }
    HomeCashCoupon& coupon() { return *page->cashCoupon(); }

    std::vector<std::string> logged(const char* field)
    {
        std::vector<std::string> values;
        for (auto& log : keys().openLogs())
            values.push_back(log.record.at(field));
        return values;
    }

    static size_t shakeEvents()
    {
        auto events = kits::Statistics::shared().events();
        return static_cast<size_t>(std::count_if(events.begin(), events.end(),
            [](auto& event) { return event.name == HomeShakeToOpen::kShakeEvent; }));
    }

    // Overlays of the coupon picture on the window.
    std::vector<std::shared_ptr<ui::View>> couponOverlays() const
    {
        std::vector<std::shared_ptr<ui::View>> found;
        for (auto& child : window->subviews()) {
            for (auto& inner : child->subviews()) {
                if (auto picture = std::dynamic_pointer_cast<ui::ImageView>(inner);
                    picture && picture->image().name() == "cashcoupona_bg.jpg")
                    found.push_back(child);
            }
        }
        return found;
    }

    bool couponDue { false };
    std::unique_ptr<operatorstub::OperatorServices> services;
};

}
