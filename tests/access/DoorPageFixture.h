#pragma once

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

namespace doorpage {

using namespace std::chrono_literals;

// A page that opens doors, as the root of a navigation stack on a visible window, signed in as the demo
// resident 1001 against the stand-in operator on loopback, with the simulated air and a fixed clock.
// A suite's SetUp runs this SetUp, puts its data under dataDir and installs its operator modules on server
// (the door-key service's "now" set to the test clock), then calls startOperator() and showPage().
template<class Page>
class DoorPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        media::Sound::reset();
        ble::SimulatedAir::shared().reset();
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'700'000'000 } });
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        page.reset();
        window.reset();
        app.reset();
        ble::SimulatedAir::shared().reset();
        apptest::resetPlatform();
    }

    // The door-key service the suite installed, whose open logs logsReach counts.
    virtual operatorstub::DoorKeyService& doorKeys() = 0;

    // Starts the stand-in operator on dataDir and signs the demo resident 1001 in.
    void startOperator()
    {
        server.setDataDirectory(dataDir);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    }

    void showPage()
    {
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        page = std::make_shared<Page>();
        navigation = std::make_shared<ui::NavigationController>(page);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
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
        return foundation::RunLoop::main().runUntil([&] { return doorKeys().openLogs().size() >= count; }, 5s);
    }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }

    testsupport::TestHome home;
    std::filesystem::path dataDir { home.path() / "data" };
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<Page> page;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
