#include "account/pickers/QCPChooseCityController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/DBOperation.h"
#include "app/FullStorageNotice.h"
#include "app/GuideViewController.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "boot/RegisterScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/HostWindow.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* kSignInPath = "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid";
constexpr const char* kSortPath = "kvtapp/rest/projectInfo/sortProjectList";
constexpr const char* kServiceTypePath = "kvtapp/rest/crmServiceInfo/serviceTypeList";
constexpr const char* kHistoryPath = "kvtapp/rest/userProjectHistoryInfo/saveUserProjectHistoryInfo";
constexpr const char* kProbePath = "kvtapp/rest/crmServiceInfo/getBuildLocation";

foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

// A new resident's first road through the app, against the stand-in operator serving the demo data:
// the guide, the phone sign-in with the test account, the project picker, then the tab shell.
class FirstRoadJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        registerAllScreens();
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        services.install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
    }

    void TearDown() override
    {
        app.reset();
        apptest::resetPlatform();
    }

    bool waitFor(const char* path, size_t count = 1)
    {
        bool arrived = harness.runUntil([&] { return server.requestsTo(path).size() >= count; }, 5s);
        // Let the answer reach the screen too.
        harness.runUntil([&] { return false; }, 200ms);
        foundation::RunLoop::main().drain();
        app->window()->layoutIfNeeded();
        return arrived;
    }

    std::shared_ptr<ui::ViewController> topOf(const std::shared_ptr<ui::ViewController>& controller) const
    {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(controller);
        return navigation ? navigation->topViewController() : controller;
    }

    testsupport::TestHome home;
    // Before the server, which calls into the modules until it stops.
    operatorstub::OperatorServices services { BRELLISK_DEMO_DATA };
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    testsupport::UiHarness harness;
};

TEST_F(FirstRoadJourney, GuideSignInProjectChoiceAndIntoTheTabShell)
{
    // The phone stands in Hangzhou; start-up's location updates store where.
    foundation::Settings::shared().set("demo_location", "30.274085,120.155070");
    foundation::Settings::shared().set("demo_placemark", "杭州市|浙江省|||");
    app = std::make_shared<AppDelegate>();
    ASSERT_TRUE(app->didFinishLaunchingWithOptions());
    app->applicationDidBecomeActive();
    app->window()->layoutIfNeeded();
    ASSERT_TRUE(std::dynamic_pointer_cast<GuideViewController>(topOf(app->window()->rootViewController())));
    ASSERT_TRUE(harness.tapText("跳过"));
    app->window()->layoutIfNeeded();

    // The phone sign-in, filled in with the test account's number and code.
    auto signIn = std::dynamic_pointer_cast<PersonalCenterViewController>(topOf(app->window()->rootViewController()));
    ASSERT_TRUE(signIn);
    auto phone = AppConfig::testAccountPhone();
    EXPECT_EQ(signIn->loginUserName()->text(), phone);
    EXPECT_EQ(signIn->code()->text(), AppConfig::testAccountCode());
    ASSERT_TRUE(harness.tap(signIn->loginButton()));
    ASSERT_TRUE(waitFor(kSignInPath));
    auto request = server.lastRequestTo(kSignInPath);
    EXPECT_EQ(request->param("openid"), phone);
    EXPECT_FALSE(request->param("projectId")) << "no project is stored yet";
    ASSERT_TRUE(LoginConfig::Instance().userLogged());
    auto userId = LoginConfig::Instance().userID();

    // No project yet: the picker comes over the sign-in page, in its own navigation stack.
    ASSERT_FALSE(app->window()->presentedStack().empty());
    auto picker = std::dynamic_pointer_cast<QCPChooseCityController>(topOf(app->window()->presentedStack().back()));
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isRootVC());
    EXPECT_TRUE(picker->isSaveData());
    ASSERT_TRUE(waitFor(kSortPath));
    auto load = server.lastRequestTo(kSortPath);
    EXPECT_EQ(load->param("userCityName"), "杭州市");
    EXPECT_EQ(load->param("userLon"), defaults().string("lon"));
    ASSERT_TRUE(harness.runUntil([&] { return !picker->HUD().isShowing(); }, 5s));
    app->window()->layoutIfNeeded();
    EXPECT_TRUE(harness.findByText("已定位项目"));
    EXPECT_TRUE(harness.findByText("距离0.8km")) << "850.7 metres";
    EXPECT_EQ(picker->tableView()->sectionIndexTitles(), (std::vector<std::string> { "B", "G", "H", "S" }));
    harness.snapshot("first-road-picker");

    // To Hangzhou by the letter index, and choose there.
    picker->tableView()->selectSectionIndexTitle(2);
    app->window()->layoutIfNeeded();
    ASSERT_TRUE(harness.tapText("滨江锦园"));
    app->window()->layoutIfNeeded();

    auto shell = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
    ASSERT_TRUE(shell) << "the tab shell is the window's root";
    EXPECT_TRUE(app->window()->presentedStack().empty()) << "nothing is left over the tab shell";
    EXPECT_EQ(defaults().string("projectId"), "10");
    EXPECT_EQ(defaults().string("projectName"), "滨江锦园");
    EXPECT_FALSE(defaults().string("qrCode"));
    ASSERT_EQ(app->userArray().size(), 1u);

    // What the app sends from now on carries the project: the service types, the history and the web pages.
    ASSERT_TRUE(waitFor(kServiceTypePath));
    ASSERT_TRUE(waitFor(kHistoryPath));
    ASSERT_TRUE(waitFor(kProbePath));
    EXPECT_EQ(server.lastRequestTo(kServiceTypePath)->param("projectId"), "10");
    EXPECT_EQ(server.lastRequestTo(kServiceTypePath)->param("userId"), userId);
    EXPECT_EQ(server.lastRequestTo(kHistoryPath)->param("selectProjectId"), "10");
    EXPECT_EQ(server.lastRequestTo(kHistoryPath)->param("ownerinfoId"), userId);
    EXPECT_EQ(server.lastRequestTo(kProbePath)->param("userId"), userId);
    auto page = ui::make<web::WebView>(ui::Rect(0, 0, 375, 600));
    auto agent = page->evaluateJavaScript("navigator.userAgent");
    EXPECT_TRUE(agent.ends_with(";kvtios(" + userId + ",10)")) << agent;
    for (auto& sent : server.requests()) {
        if (auto project = sent.param("projectId"); project && sent.path != kSignInPath) {
            EXPECT_EQ(*project, "10") << sent.path;
        }
    }
    harness.snapshot("first-road-tab-shell");
}

// The first estate must be chosen: no back key takes its picker away from over the sign-in page, and a choice then
// leads into the tab shell.
TEST_F(FirstRoadJourney, NoBackKeyLeavesTheFirstEstatePicker)
{
    foundation::Settings::shared().set("demo_location", "30.274085,120.155070");
    foundation::Settings::shared().set("demo_placemark", "杭州市|浙江省|||");
    app = std::make_shared<AppDelegate>();
    ASSERT_TRUE(app->didFinishLaunchingWithOptions());
    app->applicationDidBecomeActive();
    app->window()->layoutIfNeeded();
    render::HostWindow host { app->window() };
    ASSERT_TRUE(harness.tapText("跳过"));
    auto signIn = std::dynamic_pointer_cast<PersonalCenterViewController>(topOf(app->window()->rootViewController()));
    ASSERT_TRUE(signIn);
    ASSERT_TRUE(harness.tap(signIn->loginButton()));
    ASSERT_TRUE(waitFor(kSignInPath));
    ASSERT_EQ(app->window()->presentedStack().size(), 1u);
    auto picker = std::dynamic_pointer_cast<QCPChooseCityController>(topOf(app->window()->presentedStack().back()));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitFor(kSortPath));
    ASSERT_TRUE(harness.runUntil([&] { return !picker->HUD().isShowing(); }, 5s));

    const std::pair<const char*, std::function<void()>> keys[] = {
        { "Esc", [&] { host.pressEscape(); } },
        { "Alt+Left", [&] { host.goBack(); } },
        { "Backspace", [&] { host.pressBackspace(); } },
    };
    for (auto& [name, press] : keys) {
        SCOPED_TRACE(name);
        press();
        ui::View::finishAllAnimations();
        app->window()->layoutIfNeeded();
        ASSERT_EQ(app->window()->presentedStack().size(), 1u) << "the picker stays over the sign-in page";
        EXPECT_EQ(app->window()->frontViewController(), picker);
    }
    EXPECT_FALSE(defaults().string("projectId"));

    picker->tableView()->selectSectionIndexTitle(2);
    app->window()->layoutIfNeeded();
    ASSERT_TRUE(harness.tapText("滨江锦园"));
    app->window()->layoutIfNeeded();
    EXPECT_TRUE(std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController()));
    EXPECT_EQ(defaults().string("projectId"), "10");
}

std::vector<std::string> alertMessages()
{
    std::vector<std::string> told;
    for (auto& alert : ui::AlertView::visibleAlerts())
        told.push_back(alert->message());
    return told;
}

// The first start on a phone whose storage is full: the guide and the sign-in go on, and the resident is told once,
// at the first write that fails, that what they do is not kept and what to do. The cart's file that start made is
// empty; the next start, with room, takes it for a new one and says nothing of damage.
TEST_F(FirstRoadJourney, AFirstStartOnAFullStorageIsToldOnceAndTheNextStartWithRoomSaysNothingOfDamage)
{
    {
        std::string why;
        auto disk = testsupport::SmallDisk::mount(home.path(), 4 << 20, why);
        if (!disk)
            GTEST_SKIP() << why;
        disk->fill();
        // Only the saves the road makes meet the disk, not the store's own a moment later.
        foundation::Clock::setNow(foundation::Clock::now());
        app = std::make_shared<AppDelegate>();
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        app->applicationDidBecomeActive();
        app->window()->layoutIfNeeded();
        ASSERT_TRUE(harness.tapText("跳过"));
        DBOperation::Instance().waitForBackgroundOpen();
        foundation::RunLoop::main().drain();
        app->window()->layoutIfNeeded();
        EXPECT_EQ(alertMessages(), std::vector<std::string> { FullStorageNotice::kMessage });
        for (auto& alert : ui::AlertView::visibleAlerts())
            EXPECT_TRUE(testsupport::UiHarness::isVisible(*alert)) << "the alert is on screen";
        ASSERT_TRUE(harness.tapText("确定"));
        app->window()->layoutIfNeeded();

        // The sign-in's ticket and record cannot be written either: nothing more is said of it.
        auto signIn
            = std::dynamic_pointer_cast<PersonalCenterViewController>(topOf(app->window()->rootViewController()));
        ASSERT_TRUE(signIn);
        ASSERT_TRUE(harness.tap(signIn->loginButton()));
        ASSERT_TRUE(waitFor(kSignInPath));
        ASSERT_TRUE(LoginConfig::Instance().userLogged());
        foundation::RunLoop::main().drain();
        EXPECT_TRUE(alertMessages().empty());
        app.reset();
        DBOperation::Instance().close();
    }
    ASSERT_EQ(std::filesystem::file_size(DBOperation::databasePath()), 0u) << "the cart's file was made, empty";

    // The next start, with room: the guide comes again, and nothing is said of damage nor set aside.
    foundation::UserDefaults::standard().reload();
    app = std::make_shared<AppDelegate>();
    ASSERT_TRUE(app->didFinishLaunchingWithOptions());
    app->applicationDidBecomeActive();
    DBOperation::Instance().waitForBackgroundOpen();
    foundation::RunLoop::main().drain();
    app->window()->layoutIfNeeded();
    EXPECT_TRUE(std::dynamic_pointer_cast<GuideViewController>(topOf(app->window()->rootViewController())));
    EXPECT_TRUE(alertMessages().empty());
    for (auto& entry : std::filesystem::directory_iterator(DBOperation::databasePath().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
    DBOperation::Instance().close();
}

}
