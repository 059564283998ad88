#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/AddressBookService.h"
#include "server/HouseRegisterService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace houseregistertest {

using namespace std::chrono_literals;

inline const std::string kModulePath = "kvtapp/rest/crmServiceInfo/";
inline constexpr const char* kUserId = "1001";
inline constexpr const char* kBoundPhone = "13800138000";

// Project 7: building 3 with two units of two floors of two rooms, building 5 with one unit of one floor of
// one room. Project 8 has an empty register; project 9 one building of one unit, floor and room.
inline constexpr const char* kSeed = R"({
  "projects": [
    { "projectId": "7", "projectName": "阳光花园", "buildings": [
        { "number": "3", "units": 2, "floors": 2, "roomsPerFloor": 2 },
        { "number": "5", "units": 1, "floors": 1, "roomsPerFloor": 1 } ] },
    { "projectId": "8", "projectName": "西湖印象", "buildings": [] },
    { "projectId": "9", "projectName": "钱江新城", "buildings": [
        { "number": "1", "units": 1, "floors": 1, "roomsPerFloor": 1 } ] }
  ]
})";

// A signed-in resident, the operator's modules (the house register over a small seed, the address book)
// on a loopback stand-in, and a window with a navigation stack whose root is a plain page.
class HouseRegisterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        std::filesystem::create_directories(dataDir / "seed");
        std::ofstream(dataDir / "seed" / "house-register.json") << kSeed;
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        server.setDataDirectory(dataDir);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());

        LoginConfig::Instance().saveUserInfo({ { "userId", kUserId }, { "userAccount", kBoundPhone } }, 2);
        LoginConfig::Instance().saveBindPhone(std::string(kBoundPhone));
        app->userArray().push_back(LoginConfig::Instance().getUserInfo());

        window->makeKeyAndVisible();
        root = std::make_shared<ui::ViewController>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        ui::View::finishAllAnimations();
        window.reset();
        apptest::resetPlatform();
    }

    void push(const std::shared_ptr<ui::ViewController>& page)
    {
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
    }

    size_t requestCount(const std::string& operation) const
    {
        return server.requestsTo(kModulePath + operation).size();
    }

    // Waits until the operation has had `count` requests in all and the screen's overlay is gone again.
    void waitFor(const std::string& operation, size_t count, BaseViewController& screen)
    {
        ASSERT_TRUE(harness.runUntil([&] { return requestCount(operation) >= count; }, 5s)) << operation;
        ASSERT_TRUE(harness.runUntil([&] { return !screen.HUD().isShowing(); }, 5s)) << operation;
        for (int i = 0; i < 4; ++i)
            foundation::RunLoop::main().drain();
        window->layoutIfNeeded();
    }

    // Lets the run loop pass for a while of real time, for replies that must have come by then.
    void pass(std::chrono::milliseconds time)
    {
        auto until = std::chrono::steady_clock::now() + time;
        harness.runUntil([&] { return std::chrono::steady_clock::now() >= until; }, time + 1s);
        window->layoutIfNeeded();
    }

    std::optional<operatorstub::RecordedRequest> lastRequest(const std::string& operation) const
    {
        return server.lastRequestTo(kModulePath + operation);
    }

    static std::string toastText()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() ? toast->textLabel()->text() : "";
    }
    static void hideToast() { AppToast::shareInstance()->removeFromSuperview(); }

    // "title|message" of every alert on screen, oldest first.
    static std::vector<std::string> alerts()
    {
        std::vector<std::string> shown;
        for (auto& alert : ui::AlertView::visibleAlerts())
            shown.push_back(alert->title() + "|" + alert->message());
        return shown;
    }
    static void dismissAlerts()
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    }

    operatorstub::HouseRegisterService& houseRegister() { return services->module<operatorstub::HouseRegisterService>(); }
    operatorstub::AddressBookService& book() { return services->module<operatorstub::AddressBookService>(); }

    testsupport::TestHome home;
    std::filesystem::path dataDir { home.path() / "operator" };
    // Declared before the server, so that the handlers never outlive the modules they call.
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app { std::make_shared<AppDelegate>() };
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667)) };
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
