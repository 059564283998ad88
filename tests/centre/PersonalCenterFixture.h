#pragma once

#include "centre/PersonalCenterViewController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/LoginConfig.h"
#include "app/Record.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace apptest {

inline operatorstub::Reply xmlString(const std::string& text)
{
    return { .body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><string>" + text + "</string>" };
}

// A reply of records, each element named `node`.
inline operatorstub::Reply xmlList(const std::string& node, const RecordList& items)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>";
    for (auto& item : items) {
        body += "<" + node + ">";
        for (auto& [key, value] : item)
            body += "<" + key + ">" + value + "</" + key + ">";
        body += "</" + node + ">";
    }
    return { .body = body + "</root>" };
}

inline std::vector<std::string> paramNames(const operatorstub::RecordedRequest& request)
{
    std::vector<std::string> names;
    for (auto& [key, value] : request.params)
        names.push_back(key);
    return names;
}

// The personal centre as the root of a navigation stack on a visible window, with an app delegate that is
// not launched (its user list decides what the page shows) and the stand-in operator behind the road.
class PersonalCenterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetPlatform();
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        // As the reachability monitor reports at launch: on Wi-Fi.
        LoginConfig::Instance().changeNetStatus(2);
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        settle();
        if (window)
            window->setRootViewController(nullptr);
        page.reset();
        navigation.reset();
        window.reset();
        app.reset();
        resetPlatform();
    }

    void showPage()
    {
        page = std::make_shared<PersonalCenterViewController>();
        navigation = std::make_shared<ui::NavigationController>(page);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }

    // Runs the loop until every request has been answered and its callback has run.
    void settle()
    {
        harness.runUntil([] { return net::HttpClient::inFlight() == 0; });
        foundation::RunLoop::main().drain();
    }

    static std::string toastText()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() ? toast->textLabel()->text() : std::string();
    }

    static foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

    testsupport::TestHome home;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<PersonalCenterViewController> page;
    testsupport::UiHarness harness;
};

}
