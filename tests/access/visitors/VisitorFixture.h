/*
 * Sets up each visitor-page test with a reset platform, a clock fixed at one time, and seeded
 * login and visit-reason files. The door-key and visitor services run on a local server, a
 * resident is signed in, and a 375×667 key window is shown. Tests call show to place a page in a
 * navigation stack, and settle after each action so that network, picture and animation work is
 * finished before they read state. TearDown stops the server first and then releases the UI and
 * the app. at and millisecondsAt turn time text in the app's format into clock values for seeding
 * passes.
 */
#pragma once

#include "access/DoorKeyClient.h"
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
#include "platform/net/Http.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "server/DoorKeyService.h"
#include "server/StandInServer.h"
#include "server/VisitorService.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace visitors {

using namespace std::chrono_literals;

// Local time as the app shows it.
inline foundation::Clock::TimePoint at(const std::string& text)
{
    // Parses text in the same pattern the app shows. On failure the EXPECT reports the text and
    // the epoch time point is returned, so the test goes on with a wrong time instead of crashing.
    auto when = foundation::DateFormat::parse(text, "yyyy-MM-dd HH:mm");
    EXPECT_TRUE(when) << text;
    return when.value_or(foundation::Clock::TimePoint {});
}

inline int64_t millisecondsAt(const std::string& text)
{
    // Gives milliseconds since the epoch, the unit used for the pass start and end times seeded
    // into the service.
    return std::chrono::duration_cast<std::chrono::milliseconds>(at(text).time_since_epoch()).count();
}

// A visitor page on a visible window in a navigation stack, signed in as resident 1001 of project 7, against
// the stand-in operator's door-key and visitor services, with the clock fixed at 30 December 2015, 10:00.
class VisitorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        // All defaults come from this time. A new invitation opens at 2015-12-30 10:00 and ends
        // one day later.
        foundation::Clock::setNow(at("2015-12-30 10:00"));
        // Writes the login record under the data directory the server uses. Its userId, 1001,
        // matches the signed-in user below.
        write(dataDir / "kvtapp/rest/crmServiceInfo/login.xml", "<root><list><userId>1001</userId></list></root>");
        write(dataDir / "seed/visit-reasons.xml",
            "<reasons><visitReason><reasonId>R01</reasonId><reasonName>探亲访友</reasonName></visitReason>"
            "<visitReason><reasonId>R02</reasonId><reasonName>快递外卖</reasonName></visitReason></reasons>");
        doors = std::make_unique<operatorstub::DoorKeyService>(dataDir);
        visitors = std::make_unique<operatorstub::VisitorService>(dataDir, *doors);
        // The service reads the same clock on each call, so a test's Clock::advance also moves the
        // service's idea of now.
        visitors->setNow([] { return foundation::Clock::now(); });
        server.setDataDirectory(dataDir);
        doors->install(server);
        visitors->install(server);
        // If the server does not start, SetUp stops here, before the app is pointed at its URL.
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        net::ImageLoader::install();
        net::ImageLoader::shared().setCacheDirectory(home.path() / "images");
        LoginConfig::Instance().changeNetStatus(2);
        Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
        // The page reads this value back as the form's projectId.
        foundation::UserDefaults::standard().setString("projectId", "7");

        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        // Runs the work left by the stopped server before the window, navigation stack and app are
        // released.
        settle();
        window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
        app.reset();
        apptest::resetPlatform();
    }

    // Puts the page at the bottom of a fresh stack.
    template<class Page>
    std::shared_ptr<Page> show(std::shared_ptr<Page> page)
    {
        navigation = std::make_shared<ui::NavigationController>(page);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        settle();
        return page;
    }

    static void write(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        // create_directories runs first because opening the stream does not create missing
        // folders. The temporary stream truncates any file already there.
        std::ofstream(file) << text;
    }

    // Lets requests, picture downloads and animations finish.
    void settle()
    {
        auto& loop = foundation::RunLoop::main();
        // Runs the main loop until no HTTP transfer or picture download is pending, for at most 5
        // s. Finishing the animations can queue more work, so the loop is drained again before
        // layout.
        loop.runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        loop.drain();
        ui::View::finishAllAnimations();
        loop.drain();
        if (window)
            window->layoutIfNeeded();
    }

    // The form pairs of the last request to the path.
    std::vector<std::pair<std::string, std::string>> lastForm(const std::string& path) const
    {
        auto request = server.lastRequestTo(path);
        // With no recorded request the result is empty, so comparing it with an expected form
        // fails instead of dereferencing null.
        return request ? net::formDecode(request->body) : std::vector<std::pair<std::string, std::string>> {};
    }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        // Returns an empty string when the toast is off screen or has no label. Tests reset it by
        // removing it from its superview.
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }

    // The messages of the alerts on screen.
    static std::vector<std::string> alertMessages()
    {
        std::vector<std::string> messages;
        for (auto& alert : ui::AlertView::visibleAlerts())
            messages.push_back(alert->message());
        return messages;
    }

    testsupport::TestHome home;
    // Declared after home, so home is built first and its path is ready for this initializer.
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::DoorKeyService> doors;
    std::unique_ptr<operatorstub::VisitorService> visitors;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
