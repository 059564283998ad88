#pragma once

#include "tests/support/ResidentPageFixture.h"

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
class PropertyPagesFixture : public testsupport::ResidentPageFixture {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        startOperatorOnDemoCopy();
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        signIn(Record { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" },
            { "ownerPhone", "13800138000" }, { "ownerCall", "13800138000" } });
        foundation::UserDefaults::standard().setString("projectId", "7");
        openWindow();
        root = std::make_shared<RootScreen>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        waitForRequests();
        root.reset();
        closeApp();
        apptest::resetPlatform();
    }

    void signIn(const Record& user) { signInAs(user); }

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

    // The message of the alert in front, or empty.
    std::string alertMessage() const
    {
        auto alerts = harness.findAll<ui::AlertView>();
        return alerts.empty() ? std::string() : alerts.back()->message();
    }

    std::shared_ptr<RootScreen> root;
};

}
