#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/MainViewController.h"
#include "app/RequestFailure.h"
#include "boot/DemoScreens.h"
#include "boot/RegisterScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/SmsGatewayService.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace journeytest {

// The whole app against the stand-in operator with every service module over the demo data, project
// "阳光花园" chosen and nobody signed in yet. The first-login coupon counts as handed out already: its overlay
// would cover the shell. A journey seeds its modules in prepareServices(), before the server starts.
class StandInJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        registerAllScreens();
        // A failure handed to a page that then shows nothing fails the journey that drove it.
        RequestFailure::checkSaidFailures([](const std::string& what) { ADD_FAILURE() << what; });
        services.module<operatorstub::MarketingService>().scriptReply(
            operatorstub::MarketingService::kCheckPath, R"({"code":"0","subCode":"20"})");
        prepareServices();
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        server.setUploadDirectory(home.path() / "uploads");
        services.install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        net::ImageLoader::shared().setCacheDirectory(home.path() / "images");
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setString("is_first", "false");
        defaults.setString("projectId", "7");
        defaults.setString("projectName", "阳光花园");
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        settle();
        app.reset();
        RequestFailure::checkSaidFailures({});
        apptest::resetPlatform();
    }

    virtual void prepareServices() { }

    // Waits for the replies and pictures under way and lets the screens take them in.
    void settle(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        auto idle
            = [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; };
        auto deadline = std::chrono::steady_clock::now() + limit;
        // A reply's work may send the next request (a pay page asks the operator, then the wallet pays, then the
        // operator is told): settled once the work after the last reply sent nothing more.
        do {
            harness.runUntil(idle,
                std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
                    deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero())));
            for (int i = 0; i < 4; ++i)
                foundation::RunLoop::main().drain();
        } while (!idle() && std::chrono::steady_clock::now() < deadline);
        if (app && app->window())
            app->window()->layoutIfNeeded();
    }

    // Starts the app; it opens on the tab shell for a signed-in resident with a project, else on the sign-in.
    void launch()
    {
        app = std::make_shared<AppDelegate>();
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        app->applicationDidBecomeActive();
        app->window()->layoutIfNeeded();
    }

    // The tab shell: the window's root.
    std::shared_ptr<MainViewController> shell() const
    {
        if (!app || !app->window())
            return nullptr;
        auto root = app->window()->rootViewController();
        if (auto tabs = std::dynamic_pointer_cast<MainViewController>(root))
            return tabs;
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(root);
        auto top = stack ? stack->topViewController() : nullptr;
        return top ? std::dynamic_pointer_cast<MainViewController>(top->presentedViewController()) : nullptr;
    }

    // Launches signed out and signs in with the test account the sign-in page starts with; gives the shell.
    std::shared_ptr<MainViewController> signInByPhone()
    {
        launch();
        if (!app)
            return nullptr;
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
        auto page
            = stack ? std::dynamic_pointer_cast<PersonalCenterViewController>(stack->topViewController()) : nullptr;
        EXPECT_TRUE(page) << (stack && stack->topViewController() ? stack->topViewController()->className()
                                                                  : "no stack");
        if (!page)
            return nullptr;
        // The page starts with the test account filled in.
        EXPECT_EQ(page->loginUserName()->text(), AppConfig::testAccountPhone());
        EXPECT_TRUE(harness.tapText("登录", { .root = page->loginView().get() }));
        settle();
        auto tabs = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
        EXPECT_TRUE(tabs) << "signed in: the tab shell is the root";
        settle();
        return tabs;
    }

    // Launches signed out and signs in with a phone and the code the stand-in's SMS gateway took for it, as the
    // demo resident does; gives the shell.
    std::shared_ptr<MainViewController> signInWithSmsCode(const std::string& phone)
    {
        launch();
        if (!app)
            return nullptr;
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
        auto page
            = stack ? std::dynamic_pointer_cast<PersonalCenterViewController>(stack->topViewController()) : nullptr;
        EXPECT_TRUE(page);
        if (!page)
            return nullptr;
        auto& gateway = services.module<operatorstub::SmsGatewayService>();
        auto sentBefore = gateway.sent().size();
        page->loginUserName()->setText("");
        EXPECT_TRUE(harness.tap(page->loginUserName()));
        EXPECT_TRUE(harness.type(phone));
        EXPECT_TRUE(harness.tapText("获取验证码"));
        settle();
        auto sent = gateway.sent();
        EXPECT_EQ(sent.size(), sentBefore + 1) << "the gateway took the code";
        if (sent.size() != sentBefore + 1)
            return nullptr;
        EXPECT_EQ(sent.back().mobile, phone);
        page->code()->setText("");
        EXPECT_TRUE(harness.tap(page->code()));
        EXPECT_TRUE(harness.type(sent.back().text));
        AppToast::shareInstance()->removeFromSuperview();
        EXPECT_TRUE(harness.tapText("登录", { .root = page->loginView().get() }));
        settle();
        auto tabs = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
        EXPECT_TRUE(tabs) << "signed in: the tab shell is the root";
        settle();
        return tabs;
    }

    // The screen the demo opens by this name over the tabs, once its maker answered (nothing when it made none).
    std::shared_ptr<ui::ViewController> openedByName(std::string_view name)
    {
        std::shared_ptr<ui::ViewController> made;
        bool heard = false;
        DemoScreens::open(name, [&](std::shared_ptr<ui::ViewController> screen) {
            made = std::move(screen);
            heard = true;
        });
        harness.runUntil([&] { return heard; });
        return made;
    }

    // Taps a tab of the shell and returns its navigation.
    std::shared_ptr<ui::NavigationController> openTab(int index)
    {
        auto tabs = shell();
        EXPECT_TRUE(tabs) << "signed in with a project: the tab shell";
        if (!tabs)
            return nullptr;
        EXPECT_TRUE(harness.tap(tabs->tabBar()->itemButton(index)));
        settle();
        return std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
    }

    // Taps tab "我" of the shell and returns its navigation.
    std::shared_ptr<ui::NavigationController> openMeTab() { return openTab(4); }

    static std::string toastText()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }

    static foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

    testsupport::TestHome home;
    // Before the server, which calls into the modules until it stops.
    operatorstub::OperatorServices services { BRELLISK_DEMO_DATA };
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    testsupport::UiHarness harness;
};

}
