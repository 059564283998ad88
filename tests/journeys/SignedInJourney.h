#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/Record.h"
#include "boot/RegisterScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace journeytest {

// The demo resident, signed in by phone with the project "阳光花园" chosen, about to start the app against the
// stand-in operator with every service module installed over the demo data. The resident's first-login
// coupon counts as handed out already: its overlay would cover the shell.
class SignedInJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        registerAllScreens();
        services.module<operatorstub::MarketingService>().scriptReply(
            operatorstub::MarketingService::kCheckPath, R"({"code":"0","subCode":"20"})");
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        server.setUploadDirectory(home.path() / "uploads");
        services.install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setString("is_first", "false");
        defaults.setString("projectId", "7");
        defaults.setString("projectName", "阳光花园");
        LoginConfig::Instance().saveUserInfo(signedInUser(), 2);
    }

    void TearDown() override
    {
        settle();
        app.reset();
        apptest::resetPlatform();
    }

    // What the phone keeps of the resident's sign-in; a journey needing more of the profile adds to it.
    virtual Record signedInUser() const
    {
        return { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" } };
    }

    // Waits for the replies under way and lets the screens take them in.
    void settle()
    {
        harness.runUntil([] { return net::HttpClient::inFlight() == 0; });
        for (int i = 0; i < 4; ++i)
            foundation::RunLoop::main().drain();
        if (app && app->window())
            app->window()->layoutIfNeeded();
    }

    // Starts the app, which opens on the tab shell for a signed-in resident with a project.
    void launch()
    {
        app = std::make_shared<AppDelegate>();
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        app->applicationDidBecomeActive();
        app->window()->layoutIfNeeded();
    }

    std::shared_ptr<MainViewController> shell() const
    {
        return app ? std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController()) : nullptr;
    }

    // Taps tab "我" of the shell and returns its navigation.
    std::shared_ptr<ui::NavigationController> openMeTab()
    {
        auto tabs = shell();
        EXPECT_TRUE(tabs) << "signed in with a project: the tab shell";
        if (!tabs)
            return nullptr;
        EXPECT_TRUE(harness.tap(tabs->tabBar()->itemButton(4)));
        settle();
        return std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
    }

    static std::string toastText()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() ? toast->textLabel()->text() : std::string();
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
