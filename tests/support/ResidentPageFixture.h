#pragma once

// Header only: it needs the app and the stand-in operator, which only the suites that include it link.

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/BaseViewController.h"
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
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The pieces a resident's page test is built from: the stand-in operator with every module on loopback, the
// app delegate pointed at it, a resident signed in, the chosen project, and a visible phone-sized window. A
// fixture calls the pieces it needs from its SetUp in its own order; TearDown waits for what is under way and
// puts the platform back.
class ResidentPageFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        waitForRequests();
        closeApp();
        apptest::resetPlatform();
    }

    // Runs the loop until no request or picture download is under way (five seconds at the most).
    static void waitForRequests()
    {
        foundation::RunLoop::main().runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; },
            std::chrono::seconds(5));
    }

    // Takes the pages off the window and drops window, stack and app.
    void closeApp()
    {
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
        app.reset();
    }

    // Starts the operator with every module over the data folder and points the app's servers at it; the
    // modules may be set up before they are installed.
    void startOperator(
        const std::filesystem::path& data, const std::function<void(operatorstub::OperatorServices&)>& prepare = {})
    {
        services = std::make_unique<operatorstub::OperatorServices>(data);
        if (prepare)
            prepare(*services);
        server.setDataDirectory(data);
        services->install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
    }

    // The same over a copy of the demo data in the test's home, so that a test may change it.
    void startOperatorOnDemoCopy(const std::function<void(operatorstub::OperatorServices&)>& prepare = {})
    {
        std::filesystem::copy(BRELLISK_DEMO_DATA, dataDir, std::filesystem::copy_options::recursive);
        startOperator(dataDir, prepare);
    }

    void signInAs(const Record& user)
    {
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().clear();
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    }

    // The demo project 7 as the one chosen on the device.
    static void chooseDemoProject()
    {
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setString("projectId", "7");
        defaults.setString("projectName", "阳光花园");
    }

    void openWindow()
    {
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
    }

    // A navigation stack over a plain root screen as the window's root.
    void stackOverPlainRoot()
    {
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
        window->setRootViewController(navigation);
    }

    static void setClock(const std::string& text)
    {
        foundation::Clock::setNow(*foundation::DateFormat::parse(text, "yyyy-MM-dd HH:mm:ss"));
    }

    // Pushes the page onto the stack and waits until its first requests are answered.
    template<class Page>
    std::shared_ptr<Page> pushAndAnswer(std::shared_ptr<Page> page)
    {
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        settleRequests();
        return page;
    }

    // Runs the loop until no request is under way (ten seconds at the most), then the tasks left, and lays out.
    void settleRequests()
    {
        auto& loop = foundation::RunLoop::main();
        loop.runUntil([] { return net::HttpClient::inFlight() == 0; }, std::chrono::seconds(10));
        loop.drain();
        if (window)
            window->layoutIfNeeded();
    }

    // The same, waiting for picture downloads too (five seconds at the most).
    void settleWithPictures()
    {
        auto& loop = foundation::RunLoop::main();
        waitForRequests();
        loop.drain();
        if (window)
            window->layoutIfNeeded();
    }

    // The page as the root of a new navigation stack on the window, its first loads answered.
    void showAsRoot(std::shared_ptr<ui::ViewController> page)
    {
        navigation = std::make_shared<ui::NavigationController>(std::move(page));
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        settleWithPictures();
    }

    // The page pushed onto the stack, its first loads answered.
    void pushAndSettle(std::shared_ptr<ui::ViewController> page)
    {
        navigation->pushViewController(std::move(page), false);
        settleWithPictures();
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

    static std::string alertMessage()
    {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? std::string() : alerts.back()->message();
    }

    // A request's parameters as "key=value", in the order sent.
    static std::vector<std::string> params(const operatorstub::RecordedRequest& request)
    {
        std::vector<std::string> pairs;
        for (auto& [key, value] : request.params)
            pairs.push_back(key + "=" + value);
        return pairs;
    }

    TestHome home;
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    UiHarness harness;
};

}
