#pragma once

#include "access/GattManager.h"
#include "access/OpenDoorViewController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/ble/SimulatedDoorController.h"
#include "platform/ble/SimulatedPeripheral.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Sound.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/DoorKeyService.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace doortab {

using namespace std::chrono_literals;
using Grant = operatorstub::DoorKeyService::Grant;

inline constexpr auto kDay = std::chrono::hours(24);

// The door tab on a visible window, signed in as the demo resident 1001, against the stand-in operator's
// door-key service (its "now" is the test clock) and the simulated air, on a fixed clock.
class DoorTabFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        media::Sound::reset();
        ble::SimulatedAir::shared().reset();
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'700'000'000 } });
        setHouses({ "1" });
        write(dataDir / "kvtapp/rest/crmServiceInfo/login.xml", "<root><list><userId>1001</userId></list></root>");
        keys = std::make_unique<operatorstub::DoorKeyService>(dataDir);
        keys->setNow([] { return foundation::Clock::now(); });
        server.setDataDirectory(dataDir);
        keys->install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));

        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        page = std::make_shared<OpenDoorViewController>();
        navigation = std::make_shared<ui::NavigationController>(page);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        settle([&] { return keys->doorRequests() >= 1 && net::HttpClient::inFlight() == 0; });
    }

    void TearDown() override
    {
        if (m_token)
            stopWatchingCodes();
        foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        window->setRootViewController(nullptr);
        navigation.reset();
        page.reset();
        window.reset();
        app.reset();
        ble::SimulatedAir::shared().reset();
        apptest::resetPlatform();
    }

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

    std::shared_ptr<ble::SimulatedDoorController> addGate(const std::string& name, std::vector<std::string> fids,
        int rssi = -50)
    {
        auto gate = std::make_shared<ble::SimulatedDoorController>(name, rssi);
        for (auto& fid : fids)
            gate->acceptFid(fid);
        ble::SimulatedAir::shared().add(gate);
        return gate;
    }

    static void addNoise(const std::string& name)
    {
        ble::SimulatedAir::shared().add(std::make_shared<ble::SimulatedPeripheral>(name, -70));
    }

    // Runs the loop, letting HTTP exchanges finish at each instant, and moves the test clock in 100 ms steps
    // until the condition holds or the clock budget is spent.
    bool settle(const std::function<bool()>& condition, double clockSeconds = 30)
    {
        auto& loop = foundation::RunLoop::main();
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

    // Moves the clock by the seconds, finishing HTTP exchanges on the way.
    void wait(double seconds) { settle([] { return false; }, seconds); }

    bool logsReach(size_t count)
    {
        return foundation::RunLoop::main().runUntil([&] { return keys->openLogs().size() >= count; }, 5s);
    }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }

    std::vector<int> codes() const { return m_codes; }

    void watchCodes()
    {
        m_token = foundation::NotificationCenter::defaultCenter().addObserver(
            GattManager::kNotificationName, [this](const foundation::Notification& notification) {
                if (page->gattManager()->posted(notification))
                    m_codes.push_back(GattManager::codeOf(notification).value_or(-1));
            });
    }

    void stopWatchingCodes()
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(m_token);
        m_token = 0;
    }

    testsupport::TestHome home;
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::DoorKeyService> keys;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<OpenDoorViewController> page;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;

private:
    std::vector<int> m_codes;
    foundation::NotificationCenter::Token m_token { 0 };
};

}
