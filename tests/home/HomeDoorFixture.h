#pragma once

#include "access/GattManager.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "home/HomeCashCoupon.h"
#include "home/HomeShakeToOpen.h"
#include "home/HomeViewController.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/ble/SimulatedDoorController.h"
#include "platform/ble/SimulatedPeripheral.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Statistics.h"
#include "platform/media/Sound.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/DoorKeyService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace homedoor {

using namespace std::chrono_literals;

// The home page on a visible window, signed in as the demo resident 1001 in project 1, against the stand-in
// operator with the demo data and every service module (the door-key service's "now" is the test clock),
// the simulated air and a fixed clock. The coupon is not due unless a test says so before SetUp ends.
class HomeDoorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        media::Sound::reset();
        ble::SimulatedAir::shared().reset();
        // The test clock is fixed at 1,700,000,000 seconds after the clock's epoch, so times in
        // every test start from the same instant.
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'700'000'000 } });
        std::filesystem::copy(BRELLISK_DEMO_DATA, dataDir, std::filesystem::copy_options::recursive);
        setHouses({ "1" });
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        keys().setNow([] { return foundation::Clock::now(); });
        // couponDue is read only here, so a test has to set it before SetUp reaches this line, for
        // example in a derived constructor. Otherwise the marketing check gets this scripted reply
        // instead of the service's own answer.
        if (!couponDue)
            marketing().scriptReply(operatorstub::MarketingService::kCheckPath, R"({"code":"0","subCode":"20"})");
        server.setDataDirectory(dataDir);
        services->install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setString("projectId", "1");
        defaults.setString("projectName", "阳光花园");

        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        page = std::make_shared<HomeViewController>();
        navigation = std::make_shared<ui::NavigationController>(page);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        // Waits until the page has made at least one door-key request and one marketing check,
        // with no HTTP exchange in flight, so tests start after the page's first loads.
        settle([&] { return keys().doorRequests() >= 1 && marketing().checks() >= 1 && net::HttpClient::inFlight() == 0; });
        // Clears what SetUp caused, so request counts in a test begin at zero.
        server.clearRequests();
    }

    void TearDown() override
    {
        // Lets exchanges the test left in flight finish, for up to 5 s, before the page and window
        // are released.
        foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        // Detaches the navigation stack from the window first, then releases navigation, page,
        // window and app in that order.
        window->setRootViewController(nullptr);
        navigation.reset();
        page.reset();
        window.reset();
        app.reset();
        ble::SimulatedAir::shared().reset();
        apptest::resetPlatform();
    }

    operatorstub::DoorKeyService& keys() { return services->module<operatorstub::DoorKeyService>(); }
    operatorstub::MarketingService& marketing() { return services->module<operatorstub::MarketingService>(); }
    HomeShakeToOpen& shake() { return *page->shakeToOpen(); }
    HomeCashCoupon& coupon() { return *page->cashCoupon(); }

    // Creates any missing parent directories; std::ofstream truncates a file that already exists.
    static void write(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // The houses of getBuildLocation, by their "authen" values.
    void setHouses(const std::vector<std::string>& authen)
    {
        std::string items;
        for (auto& value : authen)
            items += "<buildingLocation><buildingId>B1</buildingId><authen>" + value + "</authen></buildingLocation>";
        write(dataDir / "kvtapp/rest/crmServiceInfo/getBuildLocation.xml", "<list>" + items + "</list>");
    }

    // Puts a simulated door controller into the shared air that accepts each given fid, at a
    // signal strength of -50 unless one is passed.
    std::shared_ptr<ble::SimulatedDoorController> addGate(const std::string& name, std::vector<std::string> fids,
        int rssi = -50)
    {
        auto gate = std::make_shared<ble::SimulatedDoorController>(name, rssi);
        for (auto& fid : fids)
            gate->acceptFid(fid);
        ble::SimulatedAir::shared().add(gate);
        return gate;
    }

    // Adds a peripheral at -70 that is not a door controller.
    static void addNoise(const std::string& name)
    {
        ble::SimulatedAir::shared().add(std::make_shared<ble::SimulatedPeripheral>(name, -70));
    }

    // Runs the loop, letting HTTP exchanges finish at each instant, and moves the test clock in 100 ms steps
    // until the condition holds or the clock budget is spent.
    bool settle(const std::function<bool()>& condition, double clockSeconds = 30)
    {
        auto& loop = foundation::RunLoop::main();
        // The budget grows by 0.1 on every pass, including a pass that skips the clock because
        // HTTP is still in flight. With the default 30 s budget that comes to about 300 passes,
        // each waiting at most 5 s for the loop.
        for (double spent { 0 }; spent <= clockSeconds; spent += 0.1) {
            loop.runUntil([&] { return condition() || net::HttpClient::inFlight() == 0; }, 5s);
            loop.drain();
            if (condition())
                return true;
            if (net::HttpClient::inFlight() > 0)
                continue;
            foundation::Clock::advance(100ms);
            loop.drain();
        }
        return condition();
    }

    // The condition never holds, so this spends the whole budget, moving the clock by about the
    // given number of seconds when no exchange is pending.
    void wait(double seconds) { settle([] { return false; }, seconds); }

    // Runs the loop for up to 5 s without moving the test clock, returning whether the door-key
    // service has recorded at least count open logs.
    bool logsReach(size_t count)
    {
        return foundation::RunLoop::main().runUntil([&] { return keys().openLogs().size() >= count; }, 5s);
    }

    // at() throws std::out_of_range if any open log lacks the field.
    std::vector<std::string> logged(const char* field)
    {
        std::vector<std::string> values;
        for (auto& log : keys().openLogs())
            values.push_back(log.record.at(field));
        return values;
    }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        // Returns "" when the toast is not on screen or has no label.
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }

    // Counts only the statistics events named HomeShakeToOpen::kShakeEvent.
    static size_t shakeEvents()
    {
        auto events = kits::Statistics::shared().events();
        return static_cast<size_t>(std::count_if(events.begin(), events.end(),
            [](auto& event) { return event.name == HomeShakeToOpen::kShakeEvent; }));
    }

    // Overlays of the coupon picture on the window.
    std::vector<std::shared_ptr<ui::View>> couponOverlays() const
    {
        // Looks exactly two levels down: a child of the window is collected once for each of its
        // own subviews showing cashcoupona_bg.jpg, so a child holding two such pictures appears
        // twice.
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
    testsupport::TestHome home;
    // Initialised from home, which works because members are initialised in declaration order and
    // home is declared first.
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    // Declared after services, so the server is destroyed before the service modules, since
    // members are destroyed in reverse order.
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<HomeViewController> page;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
