#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/BusinessService.h"
#include "server/HomeService.h"
#include "server/HouseService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace businesstest {

using namespace std::chrono_literals;

inline const std::string kNetworkToast = "无法连接到网络，请检查网络后重试";
inline constexpr const char* kSellerListPath = "kvtapp/rest/crmManageSellerInfo/manageSellerList";
inline constexpr const char* kSellerDetailPath = "kvtapp/rest/crmManageSellerInfo/getSellerDetail";
inline constexpr const char* kReviewsPath = "kvtapp/rest/crmManageSellerInfo/getSellerReviews";
inline constexpr const char* kUploadReviewPath = "kvtapp/rest/crmManageSellerInfo/uploadSellerReview";
inline constexpr const char* kHouseSelectorPath = "kvtapp/rest/houseInfo/houseSelector";
inline constexpr const char* kHouseListPath = "kvtapp/rest/houseInfo/houseList";
inline constexpr const char* kHouseDetailPath = "kvtapp/rest/houseInfo/houseDetail";
inline constexpr const char* kProjectSelectorPath = "kvtapp/rest/projectInfo/projectSelector";
inline constexpr const char* kProjectListPath = "kvtapp/rest/projectInfo/projectShowList";
inline constexpr const char* kProjectDetailPath = "kvtapp/rest/projectInfo/projectShowDetail";

// A neighbourhood page in a navigation stack on a visible window, signed in as the demo resident 1001 in
// project 7, against the stand-in operator with the demo data and every service module, on a fixed clock.
class BusinessPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        foundation::Clock::setNow(*foundation::DateFormat::parse("2026-12-13 10:00:00", "yyyy-MM-dd HH:mm:ss"));
        std::filesystem::copy(BRELLISK_DEMO_DATA, dataDir, std::filesystem::copy_options::recursive);
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        server.setDataDirectory(dataDir);
        services->install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        net::ImageLoader::install();
        LoginConfig::Instance().changeNetStatus(2);
        signIn();
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setString("projectId", "7");
        defaults.setString("projectName", "阳光花园");
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        foundation::RunLoop::main().runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
        app.reset();
        apptest::resetPlatform();
    }

    void signIn()
    {
        Record user { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().clear();
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    }

    void signOut()
    {
        LoginConfig::Instance().clearUserInfo();
        app->userArray().clear();
    }

    void show(std::shared_ptr<ui::ViewController> page)
    {
        navigation = std::make_shared<ui::NavigationController>(std::move(page));
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        settle();
    }

    void push(std::shared_ptr<ui::ViewController> page)
    {
        navigation->pushViewController(std::move(page), false);
        settle();
    }

    void settle()
    {
        auto& loop = foundation::RunLoop::main();
        loop.runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        loop.drain();
        window->layoutIfNeeded();
    }

    // Runs the action and answers the class of the page it pushed, or "" when it pushed none.
    template<class Action> std::string pushedBy(Action action)
    {
        auto before = navigation->viewControllers().size();
        action();
        settle();
        if (navigation->viewControllers().size() == before)
            return "";
        return navigation->topViewController()->className();
    }

    std::vector<operatorstub::RecordedRequest> requestsTo(const std::string& path) const { return server.requestsTo(path); }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }
    static std::string alertMessage()
    {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? std::string() : alerts.back()->message();
    }
    static void clearToast() { AppToast::shareInstance()->removeFromSuperview(); }

    operatorstub::BusinessService& business() { return services->module<operatorstub::BusinessService>(); }
    operatorstub::HomeService& homeService() { return services->module<operatorstub::HomeService>(); }
    operatorstub::HouseService& houses() { return services->module<operatorstub::HouseService>(); }

    std::shared_ptr<ui::ViewController> topScreen() const { return navigation->topViewController(); }
    std::string topClass() const { return topScreen() ? topScreen()->className() : std::string(); }

    testsupport::TestHome home;
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
