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
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/GroupBuyService.h"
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

namespace groupbuytest {

using namespace std::chrono_literals;
using Fields = operatorstub::GroupBuyService::Fields;

inline const std::string kNetworkToast = "无法连接到网络，请检查网络后重试";

// A group-buy page in a navigation stack on a visible window, signed in as the demo resident 1001 in
// project 7, against the stand-in operator with the demo data and every service module. The app's clock and
// the operator's are one fixed clock, at 2026-12-13 10:00:00 unless a test sets another.
class GroupbuyPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        setClock("2026-12-13 10:00:00");
        std::filesystem::copy(BRELLISK_DEMO_DATA, dataDir, std::filesystem::copy_options::recursive);
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        groupBuys().setNow([] { return foundation::Clock::now(); });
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
        server.stop();
        foundation::RunLoop::main().reset();
        apptest::resetPlatform();
    }

    static void setClock(const std::string& text)
    {
        foundation::Clock::setNow(*foundation::DateFormat::parse(text, "yyyy-MM-dd HH:mm:ss"));
    }

    void signIn()
    {
        Record user { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800131001" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().clear();
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    }

    void signOut()
    {
        LoginConfig::Instance().userLogout();
        app->userArray().clear();
    }

    // A deal made for the test ("X1", "X2", ...), of project 7 unless another is named: on sale until the
    // end of next month unless the fields say otherwise.
    std::string addDeal(Fields changes = {}, const std::string& projectId = "7")
    {
        auto id = "X" + std::to_string(++m_made);
        operatorstub::GroupBuyService::Deal deal { projectId,
            { { "goodsId", id }, { "goodsUrl", "goods/cleaning.jpg,goods/milk.jpg" }, { "goodsName", "测试团购" },
                { "label", "三次上门" }, { "goodsPrice", "150.00" }, { "goodsActualPrice", "99.00" },
                { "groupBuyDetail", "日常保洁3次" }, { "goodsDescription", "自带工具" }, { "needAppointment", "1" },
                { "supportBack", "3" }, { "shopName", "洁净家政,会所一楼,0571-88886666" },
                { "details", "page/groupbuy/" + id }, { "isFavorites", "0" }, { "supportCoupons", "" },
                { "sellerId", "S02" }, { "residueStartTime", "" }, { "residueEndTime", "" },
                { "groupBuyStartTime", "2026-12-01 00:00:00" }, { "groupBuyEndTime", "2027-01-31 22:00:00" } },
            {} };
        for (auto& [key, value] : changes)
            deal.set(key, value);
        groupBuys().addDeal(deal);
        return id;
    }

    void show(std::shared_ptr<ui::ViewController> page)
    {
        navigation = std::make_shared<ui::NavigationController>(std::move(page));
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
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

    operatorstub::GroupBuyService& groupBuys() { return services->module<operatorstub::GroupBuyService>(); }

    std::shared_ptr<ui::ViewController> topScreen() const { return navigation->topViewController(); }
    std::string topClass() const { return topScreen() ? topScreen()->className() : std::string(); }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }
    static void clearToast() { AppToast::shareInstance()->removeFromSuperview(); }
    static std::string alertMessage()
    {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? std::string() : alerts.back()->message();
    }

    testsupport::TestHome home;
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;

private:
    int m_made { 0 };
};

}
