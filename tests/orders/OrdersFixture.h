/*
 * Sets up each order test: the platform state is reset, the checkout and orders screens are
 * registered, the wallet ledger is placed in the test's home, and an operator server is started
 * over the demo data with the service modules installed. Resident 1001 is signed in with project
 * 7, and a 375×667 key window shows a navigation stack over an empty RootScreen. Tests open pages
 * with push(). push() calls settle(), which waits for in-flight HTTP requests and drains the main
 * run loop, so pages, recorded requests and the toast are up to date when the test reads them.
 * TearDown stops the server first, then waits out requests and releases the window, screens and
 * app before the platform is reset again.
 */
#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/RequestFailure.h"
#include "app/UserModel.h"
#include "checkout/CheckoutScreens.h"
#include "orders/OrdersScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/OperatorServices.h"
#include "server/OrderService.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace orderstest {

using namespace std::chrono_literals;

inline const std::string kNetworkToast = kNoNetworkText;

// An empty page at the bottom of the stack. Tests compare topScreen() with it to tell that a page
// closed itself.
class RootScreen : public BaseViewController {
public:
    std::string className() const override { return "RootScreen"; }
};

// The demo operator with every module over the demo orders, the demo resident 1001 signed in, the wallet's
// ledger in the test's home, and a visible window holding a navigation stack over a root screen.
class OrdersFixture : public ::testing::Test {
protected:
    // The order of steps matters. The ledger path is set before the server starts, the server must
    // be running before AppConfig points at its URL, and the AppDelegate must exist before
    // signIn() fills its user array.
    void SetUp() override
    {
        apptest::resetPlatform();
        registerCheckoutScreens();
        registerOrdersScreens();
        // The same ledger file goes into the app's settings and into the order module, so both
        // sides use one path inside the test's home.
        foundation::Settings::shared().set("wallet_ledger", ledger.string());
        orders().setWalletLedger(ledger);
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        services.install(server);
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        signIn();
        // The arbitration form checks this project id. The test that needs it missing overwrites
        // it with an empty string.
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
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        // Waits up to five seconds for in-flight requests to finish. Their callbacks then run
        // while the screens and app they touch still exist.
        foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        foundation::Settings::shared().set("wallet_ledger", "");
        // The stack is detached from the window before the shared pointers are dropped.
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        root.reset();
        window.reset();
        app.reset();
        apptest::resetPlatform();
    }

    operatorstub::OrderService& orders() { return services.module<operatorstub::OrderService>(); }

    // Stores the resident through LoginConfig and replaces the app's user list with one UserModel
    // built from the same record. Clearing the list first keeps exactly one user even if this is
    // called twice.
    void signIn()
    {
        Record user { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().clear();
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    }

    // Clears both the stored login and the app's user list, so pages find no resident.
    void signOut()
    {
        LoginConfig::Instance().clearUserInfo();
        app->userArray().clear();
    }

    // Pushes without animation, then settles so the page has loaded and any requests it sent have
    // been answered.
    void push(const std::shared_ptr<ui::ViewController>& page)
    {
        navigation->pushViewController(page, false);
        settle();
    }

    // Waits up to five seconds for HTTP requests, then drains queued run-loop work and lays the
    // window out. The result of the wait is not checked, so a request still pending after five
    // seconds goes unreported here.
    void settle()
    {
        auto& loop = foundation::RunLoop::main();
        loop.runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        loop.drain();
        window->layoutIfNeeded();
    }

    std::shared_ptr<ui::ViewController> topScreen() const { return navigation->topViewController(); }
    // Returns an empty string when the stack has no top screen.
    std::string topClass() const { return topScreen() ? topScreen()->className() : std::string(); }

    // Reads the shared toast only while it sits in a view hierarchy and has a label. A toast that
    // was removed reads as an empty string.
    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }

    // Declaration order matters: ledger is built from home.path(), so home must come first.
    // Members are destroyed in reverse order, so server goes before services and home.
    testsupport::TestHome home;
    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    operatorstub::OperatorServices services { BRELLISK_DEMO_DATA };
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<RootScreen> root;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
