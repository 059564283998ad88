#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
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

namespace propertypages {

using namespace std::chrono_literals;

inline const std::string kNetworkToast = "无法连接到网络，请检查网络后重试";

// A root screen for the navigation stack that the pages under test are pushed onto.
class RootScreen : public BaseViewController {
public:
    std::string className() const override { return "RootScreen"; }
};

// The demo operator with every service module, the demo resident 1001 of project 7 signed in with a bound
// phone, and a visible window holding a navigation stack over a root screen.
class PropertyPagesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        std::filesystem::copy(BRELLISK_DEMO_DATA, dataDir, std::filesystem::copy_options::recursive);
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        server.setDataDirectory(dataDir);
        services->install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        signIn(Record { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" },
            { "ownerPhone", "13800138000" }, { "ownerCall", "13800138000" } });
        foundation::UserDefaults::standard().setString("projectId", "7");
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        root = std::make_shared<RootScreen>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }

    void TearDown() override
    {
        foundation::RunLoop::main().runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        root.reset();
        window.reset();
        app.reset();
        apptest::resetPlatform();
    }

    void signIn(const Record& user)
    {
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().clear();
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    }

    void signOut()
    {
        LoginConfig::Instance().clearUserInfo();
        app->userArray().clear();
    }

    void push(const std::shared_ptr<ui::ViewController>& page)
    {
        navigation->pushViewController(page, false);
        settle();
    }

    void settle()
    {
        auto& loop = foundation::RunLoop::main();
        loop.runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        loop.drain();
        window->layoutIfNeeded();
    }

    std::shared_ptr<ui::ViewController> topScreen() const { return navigation->topViewController(); }
    std::string topClass() const { return topScreen() ? topScreen()->className() : std::string(); }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }

    // The message of the alert in front, or empty.
    std::string alertMessage() const
    {
        auto alerts = harness.findAll<ui::AlertView>();
        return alerts.empty() ? std::string() : alerts.back()->message();
    }

    testsupport::TestHome home;
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<RootScreen> root;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
