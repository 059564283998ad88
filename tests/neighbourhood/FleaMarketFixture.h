#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/FleaMarketService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "server/SuggestionService.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace fleatest {

using namespace std::chrono_literals;
using Flea = operatorstub::FleaMarketService;

inline const std::string kNetworkToast = "无法连接到网络，请检查网络后重试";
inline constexpr const char* kServletPath = "filemanager/FileUploadAndDownloadServlet";
inline constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";

// A flea-market page in a navigation stack on a visible window, above a plain root, signed in as the demo
// resident 1001 of project 7 (阳光花园), against the stand-in operator with the demo data and every module.
class FleaMarketFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        net::ImageLoader::install();
        services = std::make_unique<operatorstub::OperatorServices>(BRELLISK_DEMO_DATA);
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        server.setUploadDirectory(home.path() / "uploads");
        services->install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        signIn();
        foundation::UserDefaults::standard().setString("projectId", "7");
        foundation::UserDefaults::standard().setString("projectName", "阳光花园");
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
        window->setRootViewController(navigation);
    }

    void TearDown() override
    {
        foundation::RunLoop::main().runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        foundation::RunLoop::main().drain();
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
        app.reset();
        apptest::resetPlatform();
    }

    void signIn()
    {
        Record user { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" },
            { "ownerPhone", "13800138000" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().clear();
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    }

    void signOut()
    {
        LoginConfig::Instance().userLogout();
        app->userArray().clear();
    }

    Flea& flea() { return services->module<Flea>(); }

    // An item of resident 1001 in project 7, published and approved or pending as asked.
    Flea::Item item(const std::string& stId, const std::string& title, const std::string& state = "1",
        const std::string& personId = "1001", const std::string& projectId = "7")
    {
        Flea::Item made;
        made.stId = stId;
        made.title = title;
        made.price = "10.00";
        made.degree = "全新";
        made.person = "李雷";
        made.phone = "13800138000";
        made.personId = personId;
        made.projectId = projectId;
        made.gcId = "511";
        made.state = state;
        made.createTime = "2026-12-01 10:00:00";
        return made;
    }

    template<class Page> std::shared_ptr<Page> show(std::shared_ptr<Page> page)
    {
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        settle();
        return page;
    }

    void settle()
    {
        auto& loop = foundation::RunLoop::main();
        loop.runUntil([] { return net::HttpClient::inFlight() == 0; }, 10s);
        loop.drain();
        if (window)
            window->layoutIfNeeded();
    }

    std::shared_ptr<ui::ViewController> topScreen() const { return navigation->topViewController(); }
    std::string topClass() const { return topScreen() ? topScreen()->className() : std::string(); }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }

    static void clearToast() { AppToast::shareInstance()->removeFromSuperview(); }

    static std::shared_ptr<ui::AlertView> frontAlert()
    {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    static std::vector<std::string> params(const operatorstub::RecordedRequest& request)
    {
        std::vector<std::string> pairs;
        for (auto& [key, value] : request.params)
            pairs.push_back(key + "=" + value);
        return pairs;
    }

    testsupport::TestHome home;
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
