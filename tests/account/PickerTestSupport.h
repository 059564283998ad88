#pragma once

#include "app/AppConfig.h"
#include "app/AppToast.h"
#include "app/BaseViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace pickertest {

using namespace std::chrono_literals;

inline constexpr const char* kSortPath = "kvtapp/rest/projectInfo/sortProjectList";
inline constexpr const char* kServiceTypePath = "kvtapp/rest/crmServiceInfo/serviceTypeList";
inline constexpr const char* kHistoryPath = "kvtapp/rest/userProjectHistoryInfo/saveUserProjectHistoryInfo";

inline operatorstub::Reply xmlReply(std::string body)
{
    operatorstub::Reply reply;
    reply.body = std::move(body);
    return reply;
}

// A picker screen shown as its openers show it, against a scriptable stand-in operator.
class PickerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        window.reset();
        apptest::resetPlatform();
    }

    // Pushed above a plain page, or as the root of the window's navigation stack.
    void show(const std::shared_ptr<ui::ViewController>& picker, bool asRoot)
    {
        if (asRoot) {
            navigation = std::make_shared<ui::NavigationController>(picker);
        } else {
            below = std::make_shared<ui::ViewController>();
            navigation = std::make_shared<ui::NavigationController>(below);
            navigation->pushViewController(picker, false);
        }
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }

    // Waits until the path has had `count` requests and the screen's overlay is gone again.
    void waitForRequests(const std::string& path, size_t count, BaseViewController& screen)
    {
        ASSERT_TRUE(harness.runUntil([&] { return server.requestsTo(path).size() >= count; }, 5s)) << path;
        ASSERT_TRUE(harness.runUntil([&] { return !screen.HUD().isShowing(); }, 5s));
        foundation::RunLoop::main().drain();
        window->layoutIfNeeded();
    }

    static std::vector<std::string> paramNames(const operatorstub::RecordedRequest& request)
    {
        std::vector<std::string> names;
        for (auto& [key, value] : request.params)
            names.push_back(key);
        return names;
    }

    static std::string toastText()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() ? toast->textLabel()->text() : "";
    }

    testsupport::TestHome home;
    operatorstub::StandInServer server;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ui::ViewController> below;
    testsupport::UiHarness harness;
};

}
