/*
 * Drives AppDelegate through launch, root choice, URL hand-over, WeChat payment results, push
 * messages and location fixes against a reset platform, then checks the window root, the calls
 * each kit recorded, the log, the alerts and the stored defaults. The fixture fills the kit keys
 * in Settings and registers screen factories that build FakeScreen objects, so root and navigation
 * checks compare class names. Work the launch posts to the main run loop, or leaves to the
 * background database open, only shows after settle(). Table tests repeat the reset, factory
 * registration and launch for each case inside their own TestHome, and release the delegate before
 * the next case.
 */
#include "app/AppDelegate.h"
#include "app/BaseViewController.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/GuideViewController.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/Screens.h"
#include "app/UserModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/SqliteLoaderScope.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Written into Settings by SetUp; the expected kit arguments and log checks below compare against
// these same constants, so changing one moves every expectation that names it.
constexpr const char* kWeChatAppId = "wx1234567890abcdef";
constexpr const char* kWeChatSecret = "0123456789abcdef0123456789abcdef";
constexpr const char* kPushKey = "0123456789abcdef01234567";
constexpr const char* kCrashAppId = "900000001";

// A screen of another subsystem, standing in for the real one: it answers to the class name it plays and
// keeps what its maker was given.
class FakeScreen : public BaseViewController {
public:
    // The argument stays empty unless a factory passes one; only the messageDetail and
    // projectPicker factories do, so push and picker tests can read what the delegate asked for.
    explicit FakeScreen(std::string name, std::string argument = {})
        : m_name(std::move(name))
        , m_argument(std::move(argument))
    {
    }
    // describeRoot and the root tables compare this name, so the strings given in
    // registerFakeScreens must match the expected root strings exactly.
    std::string className() const override { return m_name; }
    const std::string& argument() const { return m_argument; }

private:
    std::string m_name;
    std::string m_argument;
};

// Yields null for any screen that is not a FakeScreen, such as the real GuideViewController.
std::shared_ptr<FakeScreen> fake(const std::shared_ptr<ui::ViewController>& screen)
{
    return std::dynamic_pointer_cast<FakeScreen>(screen);
}

// Every test reads and writes the one shared standard store through this, including the values the
// delegate writes on its own.
foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

// What the window shows at its root: a tab shell by itself, anything else inside a navigation stack.
std::string describeRoot(const AppDelegate& app)
{
    // A delegate with no window, or a window with no root, is reported as "(none)".
    auto root = app.window() ? app.window()->rootViewController() : nullptr;
    if (!root)
        return "(none)";
    // Only the bottom controller of the stack is named, so a pushed page leaves the description
    // unchanged; a stack holding the guide reads "Nav/GuideViewController".
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root))
        return "Nav/" + navigation->viewControllers().front()->className();
    return root->className();
}

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform is reset before the keys and factories are written; table cases repeat this
        // same order (reset, then registerFakeScreens) for each case.
        apptest::resetPlatform();
        auto& settings = foundation::Settings::shared();
        settings.set("wechat_app_id", kWeChatAppId);
        settings.set("wechat_app_secret", kWeChatSecret);
        settings.set("push_app_key", kPushKey);
        settings.set("crash_report_app_id", kCrashAppId);
        registerFakeScreens();
    }

    void TearDown() override
    {
        // The delegate goes first so it is destroyed while the database and platform it used still
        // exist; the reachability test relies on that destruction to stop monitoring.
        app.reset();
        DBOperation::Instance().close();
        apptest::resetPlatform();
    }

    void registerFakeScreens()
    {
        auto& screens = Screens::shared();
        // Each factory captures a string literal's pointer, which lives for the whole program, so
        // calling the factory later is valid.
        auto maker = [](const char* name) { return [name] { return std::make_shared<FakeScreen>(name); }; };
        screens.weChatLogin = maker("PersonalWeinXinLoginViewController");
        screens.personalCenter = maker("PersonalCenterViewController");
        screens.bindPhone = maker("PersonalCenterBindTelViewController");
        screens.home = maker("HomeViewController");
        screens.houseKeep = maker("HouseKeepViewController");
        screens.openDoor = maker("OpenDoorViewController");
        screens.doorToDoor = maker("DoorToDoorServiceViewController");
        // The msgid becomes the screen's argument, which the push tests read to see which notice
        // was opened.
        screens.messageDetail = [](const std::string& msgid) {
            return std::make_shared<FakeScreen>("MessageDetailViewController", msgid);
        };
        // std::to_string of a bool gives "1" or "0", so a picker opened with both flags true
        // carries the argument "1,1".
        screens.projectPicker = [](bool isRootVC, bool isSaveData) {
            return std::make_shared<FakeScreen>(
                "QCPChooseCityController", std::to_string(isRootVC) + "," + std::to_string(isSaveData));
        };
    }

    // The userId 1001 stored here is what the push alias, the web agent suffix and the user list
    // checks expect.
    static void signIn()
    {
        LoginConfig::Instance().saveUserInfo({ { "userId", "1001" }, { "userName", "Li Lei" } }, 2);
    }

    // The state of a resident who has seen the guide, is signed in and has chosen project 7.
    static void returningResident()
    {
        // Only the exact text "false" skips the guide, as the root table shows for "true" and for
        // an empty value.
        defaults().setString("is_first", "false");
        defaults().setString("projectId", "7");
        signIn();
    }

    // Tests that launch twice release app first, because make_shared builds the new delegate
    // before assignment would destroy the old one. Empty options mean no push payload at launch.
    void launch(AppDelegate::LaunchOptions options = {})
    {
        app = std::make_shared<AppDelegate>();
        ASSERT_TRUE(app->didFinishLaunchingWithOptions(options));
    }

    // Runs what the launch and the stand-in services posted, and what that posted in turn, once the cart file's
    // check has ended.
    static void settle()
    {
        // The cart file check runs on another thread and may post its alert only when it ends, so
        // it is awaited before draining. Each drain runs what was posted, and those handlers can
        // post more, which the following rounds pick up.
        DBOperation::Instance().waitForBackgroundOpen();
        for (int i = 0; i < 4; ++i)
            foundation::RunLoop::main().drain();
    }

    // Null whenever the root is a navigation stack rather than the tab shell.
    std::shared_ptr<MainViewController> shell() const
    {
        return std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
    }

    // Gives the whole fixture its own storage; table tests nest a caseHome per case on top of it.
    testsupport::TestHome home;
    std::shared_ptr<AppDelegate> app;
};

// ---- Root choice ----

struct RootCase {
    const char* name;
    // nullopt means the key is never written, unlike an empty string, which is written and still
    // shows the guide.
    std::optional<std::string> isFirst;
    std::optional<std::string> projectId;
    bool signedIn;
    bool weChatInstalled;
    std::string expectedRoot;
    // The expected size of app->userArray() after launch: 1 only for the tab shell root.
    size_t expectedUsers;
};

TEST_F(AppDelegateTest, RootChoiceFollowsFirstLaunchProjectSignInAndWeChat)
{
    // Traced: is_first "false", projectId "7" and signed in gives the tab shell with one user; the
    // same without a project gives the picker inside a stack; signed out, the weixin scheme
    // decides between the WeChat login page and the personal centre.
    const RootCase cases[] = {
        { "first launch shows the guide whatever is stored", std::nullopt, "7", true, true, "Nav/GuideViewController",
            0 },
        { "any text but \"false\" shows the guide again", "true", "7", true, false, "Nav/GuideViewController", 0 },
        { "an empty is_first shows the guide", "", std::nullopt, false, false, "Nav/GuideViewController", 0 },
        { "signed in with a project", "false", "7", true, false, "MainViewController", 1 },
        { "signed in with a project, WeChat or not", "false", "7", true, true, "MainViewController", 1 },
        { "signed in without a project", "false", std::nullopt, true, false, "Nav/QCPChooseCityController", 0 },
        { "signed out with a project and WeChat", "false", "7", false, true, "Nav/PersonalWeinXinLoginViewController",
            0 },
        { "signed out without WeChat", "false", std::nullopt, false, false, "Nav/PersonalCenterViewController", 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHome caseHome;
        apptest::resetPlatform();
        registerFakeScreens();
        auto& settings = foundation::Settings::shared();
        // Only the WeChat id is set again here; the push and crash keys are not written for these
        // cases.
        settings.set("wechat_app_id", kWeChatAppId);
        if (c.isFirst)
            defaults().setString("is_first", *c.isFirst);
        if (c.projectId)
            defaults().setString("projectId", *c.projectId);
        if (c.signedIn)
            signIn();
        // Whether the weixin scheme opens is what counts as WeChat being installed; it only
        // matters for a signed-out returning user.
        ui::Application::shared().setCanOpenScheme("weixin", c.weChatInstalled);

        launch();
        EXPECT_EQ(describeRoot(*app), c.expectedRoot);
        EXPECT_EQ(app->userArray().size(), c.expectedUsers);
        EXPECT_EQ(ui::Window::keyWindow(), app->window().get());
        EXPECT_TRUE(app->window()->isVisible());
        // The root choice never touches the stored project.
        EXPECT_EQ(defaults().string("projectId"), c.projectId);
        // Released before the next case resets the platform, so no delegate outlives its case's
        // storage.
        app.reset();
    }
}

TEST_F(AppDelegateTest, TabShellRootPutsTheStoredUserFirstAndRegistersTheWebAgent)
{
    returningResident();
    launch();
    ASSERT_TRUE(shell());
    ASSERT_EQ(app->userArray().size(), 1u);
    EXPECT_EQ(app->userArray()[0]->userId(), "1001");
    EXPECT_TRUE(app->userArray()[0]->isLogin());
    auto agent = defaults().string("UserAgent");
    ASSERT_TRUE(agent);
    // The agent ends with the user id and the chosen project, here 1001 and 7.
    EXPECT_TRUE(agent->ends_with(";kvtios(1001,7)")) << *agent;

    // A sign-in page that already put its user in the list runs the choice again: still one resident.
    app->loadSWRevealViewController();
    EXPECT_EQ(app->userArray().size(), 1u);
}

TEST_F(AppDelegateTest, ProjectPickerRootIsOpenedAsRootThatSavesAndClearsTheFix)
{
    defaults().setString("is_first", "false");
    signIn();
    launch();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(navigation);
    auto picker = fake(navigation->viewControllers().front());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->argument(), "1,1") << "setIsRootVC YES and setIsSaveData YES";
    // Opening the picker as root leaves the delegate's coordinates and city as empty strings.
    EXPECT_EQ(app->longitude(), "");
    EXPECT_EQ(app->latitude(), "");
    EXPECT_EQ(app->locationCity(), "");
}

TEST_F(AppDelegateTest, ClosingTheGuideRunsTheMainRootChoiceAndNeverShowsItAgain)
{
    launch();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(navigation);
    auto guide = std::dynamic_pointer_cast<GuideViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(guide);

    // Closing the guide stores is_first and reruns the root choice; signed out and with no weixin
    // scheme set, that gives the personal centre.
    guide->closeView();
    EXPECT_EQ(describeRoot(*app), "Nav/PersonalCenterViewController");
    // Rereading from disk shows the value was persisted, not only held in memory.
    defaults().reload();
    EXPECT_EQ(defaults().string("is_first"), "false") << "written to disk";

    app.reset();
    // The second launch skips the guide because is_first was stored by the close.
    launch();
    EXPECT_EQ(describeRoot(*app), "Nav/PersonalCenterViewController");
}

// ---- Launch sequence ----

TEST_F(AppDelegateTest, LaunchStartsEveryKitWithItsConfiguration)
{
    returningResident();
    // A nonzero badge before launch makes the 0 afterwards show that launch clears it.
    ui::Application::shared().setApplicationIconBadgeNumber(5);
    apptest::LogCapture log;
    launch();
    // Several kit starts and the first reachability report only land after the posted work and the
    // database open have run.
    settle();

    auto& application = ui::Application::shared();
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(application.isRegisteredForRemoteNotifications());
    ASSERT_TRUE(application.currentUserNotificationSettings());
    EXPECT_EQ(*application.currentUserNotificationSettings(), (ui::UserNotificationSettings { 7, { "category1" } }));

    EXPECT_EQ(
        kits::CrashReporter::shared().calls(), (std::vector<kits::RecordedCall> { { "start", { kCrashAppId } } }));

    auto& push = kits::PushClient::shared();
    // Order matters: logging and start come before the alias, and the alias before the
    // notification settings.
    EXPECT_EQ(push.calls(),
        (std::vector<kits::RecordedCall> {
            { "setLogEnabled", { "true" } },
            { "start", { kPushKey } },
            { "setAlias", { "1001", "7" } },
            { "registerNotificationSettings", { "7", "category1" } },
        }));
    kits::NotificationCategory category { "category1",
        {
            { "action1_identifier", "Accept", true, false, false },
            { "action2_identifier", "Reject", false, true, true },
        } };
    EXPECT_EQ(push.categories(), std::vector { category });
    EXPECT_TRUE(push.launchOptions().empty());

    auto& statistics = kits::Statistics::shared();
    ASSERT_FALSE(statistics.calls().empty());
    EXPECT_EQ(statistics.calls().front(),
        (kits::RecordedCall { "start", { kPushKey, "true", "1", AppDelegate::shortVersionString(), "" } }));

    EXPECT_EQ(kits::WeChatClient::shared().calls(),
        (std::vector<kits::RecordedCall> { { "registerApp", { kWeChatAppId } } }));
    EXPECT_TRUE(log.contains("注册微信成功"));

    auto& social = kits::SocialKit::shared();
    EXPECT_EQ(social.calls(),
        (std::vector<kits::RecordedCall> {
            { "setAppKey", { kPushKey } },
            { "setWeChat", { kWeChatAppId, "(secret)", "" } },
        }));
    EXPECT_TRUE(social.hasWeChatSecret());

    ASSERT_TRUE(app->locationManager());
    EXPECT_TRUE(app->locationManager()->isUpdating());
    EXPECT_TRUE(kits::AppSwitch::shared().hasHandler());
    // The value 2 is whatever the first reachability report carried, copied into LoginConfig.
    EXPECT_EQ(LoginConfig::Instance().getNetStatus(), 2) << "the first reachability report is stored";
    EXPECT_TRUE(std::filesystem::exists(DBOperation::databasePath()));
    EXPECT_TRUE(log.contains("db path:" + DBOperation::databasePath().string()));

    // Every captured line is scanned, not just the WeChat ones.
    for (auto& line : log.lines())
        EXPECT_EQ(line.find(kWeChatSecret), std::string::npos) << "the WeChat secret was logged: " << line;

    // Sign-out drops the WeChat authorisation through the social kit.
    LoginConfig::Instance().userLogout();
    EXPECT_EQ(social.calls().back().name, "cancelAuthorize");
}

TEST_F(AppDelegateTest, PushAliasAndNotificationTypesFollowUserAndSystem)
{
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<std::string> projectId;
        const char* systemVersion;
        kits::RecordedCall alias;
        kits::RecordedCall notifications;
    };
    const Case cases[] = {
        { "signed out: empty alias, no type", false, std::nullopt, "9.0", { "setAlias", { "", "(none)" } },
            { "registerNotificationSettings", { "7", "category1" } } },
        { "signed in without project", true, std::nullopt, "8.0", { "setAlias", { "1001", "(none)" } },
            { "registerNotificationSettings", { "7", "category1" } } },
        { "below 8.0: plain types", true, "7", "7.1.2", { "setAlias", { "1001", "7" } },
            { "registerForRemoteNotificationTypes", { "7" } } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHome caseHome;
        apptest::resetPlatform();
        registerFakeScreens();
        // The system version decides which registration call is used; "7.1.2" counts as below 8.0.
        foundation::Settings::shared().set("system_version", c.systemVersion);
        defaults().setString("is_first", "false");
        if (c.projectId)
            defaults().setString("projectId", *c.projectId);
        if (c.signedIn)
            signIn();
        launch();
        auto& calls = kits::PushClient::shared().calls();
        // The first two calls are always log enabling and start, so the alias sits at index 2 and
        // the registration at index 3.
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[2], c.alias);
        EXPECT_EQ(calls[3], c.notifications);
        app.reset();
    }
}

TEST_F(AppDelegateTest, UnopenableDatabaseIsLoggedAndStartUpGoesOn)
{
    // With the SQLite loader missing for this scope, the database cannot open; both log lines must
    // appear and the root is still chosen.
    auto missing = SqliteLoaderScope::missing();
    defaults().setString("is_first", "false");
    apptest::LogCapture log;
    launch();
    settle();
    EXPECT_TRUE(log.contains("Could not open db."));
    EXPECT_TRUE(log.contains("couldn't init db"));
    EXPECT_EQ(describeRoot(*app), "Nav/PersonalCenterViewController");
}

// The check reads the whole cart file, so start-up leaves it to another thread: with the file locked by another
// process, the launch ends and the window shows before the check can even begin.
TEST_F(AppDelegateTest, TheCartFileIsCheckedWhileTheWindowAlreadyShows)
{
    defaults().setString("is_first", "false");
    // The directory must exist for sqlite3_open to create the file.
    std::filesystem::create_directories(DBOperation::databasePath().parent_path());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DBOperation::databasePath().c_str(), &other), SQLITE_OK);
    // An exclusive transaction in DELETE journal mode holds the file lock until COMMIT, so the
    // delegate's background check cannot read the file meanwhile.
    ASSERT_EQ(sqlite3_exec(other,
                  "PRAGMA journal_mode=DELETE; CREATE TABLE held(x); BEGIN EXCLUSIVE; INSERT INTO held VALUES(1);",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);

    apptest::LogCapture log;
    launch();
    EXPECT_EQ(describeRoot(*app), "Nav/PersonalCenterViewController");
    EXPECT_TRUE(app->window()->isVisible());
    // Checked before the lock is released: the launch returned and the window shows without the
    // check having run.
    EXPECT_FALSE(log.contains("couldn't init db")) << "the launch did not wait for the check";

    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // After COMMIT the background check can run; settle waits for it and runs what it posts.
    settle();
    EXPECT_FALSE(log.contains("couldn't init db"));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "a whole file is no news";
    // A readable file is not reported as recovered.
    EXPECT_FALSE(DBOperation::Instance().takeRecovered());
}

TEST_F(AppDelegateTest, DamagedFilesAreKeptAsideAndTheResidentIsToldOnce)
{
    returningResident();
    // Flushes the good values to disk so the truncation below cuts a known file.
    ASSERT_TRUE(defaults().synchronize());
    // The cart file was overwritten, and the defaults file was cut off in the middle of the sign-in record.
    std::filesystem::create_directories(DBOperation::databasePath().parent_path());
    std::ofstream(DBOperation::databasePath()) << "not a database";
    // The JSON stops in the middle of a key, after projectId, so projectId stays readable and the
    // sign-in record is lost.
    std::ofstream(defaults().file(), std::ios::trunc) << "{\"is_first\": \"false\", \"projectId\": \"7\", \"User_Logi";
    defaults().reload();

    launch();
    settle();
    // Alerts are collected in display order: the cart file message comes before the settings
    // message.
    std::vector<std::string> told;
    for (auto& alert : ui::AlertView::visibleAlerts())
        told.push_back(alert->message());
    EXPECT_EQ(told,
        (std::vector<std::string> { "购物车文件已损坏，已另存备查并重新建立，购物车将从服务器重新获取",
            "设置文件已损坏，已另存备查，能读出的设置已保留，损坏处之后的设置未能读出" }));
    EXPECT_EQ(defaults().string("projectId"), "7") << "what reads is kept";
    bool kept = false;
    // The damaged defaults file is kept beside the new one under a name starting with
    // "defaults.json.damaged-".
    for (auto& entry : std::filesystem::directory_iterator(defaults().file().parent_path()))
        kept = kept || entry.path().filename().string().starts_with("defaults.json.damaged-");
    EXPECT_TRUE(kept) << "the damaged file is kept aside";
    // Dismissed so the relaunch starts with no visible alerts and any new one would be counted.
    for (auto& alert : ui::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);

    // A second launch with the repaired files must raise no alert again.
    app.reset();
    launch();
    settle();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "told once";
}

TEST_F(AppDelegateTest, ReachabilityChangesAreStoredUntilTheDelegateGoes)
{
    launch();
    settle();
    // Switching to ViaWWAN is stored as 1 once the posted report has run.
    net::Reachability::shared().setStatus(net::Reachability::ViaWWAN);
    settle();
    EXPECT_EQ(LoginConfig::Instance().getNetStatus(), 1);
    // Destroying the delegate stops reachability monitoring.
    app.reset();
    EXPECT_FALSE(net::Reachability::shared().isMonitoring());
}

TEST_F(AppDelegateTest, KeepAliveHandlerLogsEveryTenMinutesInTheBackground)
{
    // A fixed clock makes each advance exact, so the 600-second boundary can be hit precisely.
    foundation::Clock::setNow(std::chrono::system_clock::time_point(1'700'000'000s));
    launch();
    apptest::LogCapture log;
    app->applicationWillResignActive();
    app->applicationDidEnterBackground();
    // Entering the background twice must still leave a single keep-alive handler.
    app->applicationDidEnterBackground();
    // At 599 seconds nothing has fired; one more second reaches the 600-second period and the
    // first log line.
    foundation::Clock::advance(599s);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(log.count("KeepAliveHandler"), 0u);
    foundation::Clock::advance(1s);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(log.count("KeepAliveHandler"), 1u) << "entering the background twice keeps one handler";
    // Another 600 seconds gives the second run, showing the handler repeats.
    foundation::Clock::advance(600s);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(log.count("KeepAliveHandler"), 2u);
}

// ---- URL hand-over ----

enum class Receiver { None, Alipay, Social, WeChat };

// Which kit recorded a hand-over since the counts were taken.
struct KitCalls {
    // Each counter is taken when a KitCalls is built, so a KitCalls made just before a hand-over
    // compares against that moment.
    size_t alipay { kits::AlipayClient::shared().calls().size() };
    size_t social { kits::SocialKit::shared().calls().size() };
    size_t wechat { kits::WeChatClient::shared().calls().size() };

    Receiver receiverSince() const
    {
        bool toAlipay = kits::AlipayClient::shared().calls().size() > alipay;
        bool toSocial = kits::SocialKit::shared().calls().size() > social;
        bool toWeChat = kits::WeChatClient::shared().calls().size() > wechat;
        // The bools add as integers, so more than one grown kit fails the test.
        if (toAlipay + toSocial + toWeChat > 1)
            ADD_FAILURE() << "more than one kit took the URL";
        // When no kit grew, the answer is None; the order of checks only decides the result after
        // a failure was already added.
        return toAlipay ? Receiver::Alipay : toSocial ? Receiver::Social : toWeChat ? Receiver::WeChat : Receiver::None;
    }
};

TEST_F(AppDelegateTest, URLHandOverGoesToTheFirstMatchingKit)
{
    // The WeChat id serves both as the URL scheme and as the marker the delegate looks for.
    const std::string id = kWeChatAppId;
    struct Case {
        const char* name;
        std::string source;
        std::string url;
        Receiver receiver;
        bool answer;
    };
    // Traced: an Alipay source sends even a URL holding the WeChat pay marker to Alipay; an oauth
    // marker found before a pay marker sends the URL to the social kit; a WeChat source with a
    // different wx id reaches no kit and is accepted.
    const Case cases[] = {
        { "an Alipay source wins over WeChat markers", "com.alipay.iphoneclient",
            id + "://safepay/?resultStatus=9000&result=" + id + "://pay/?ret=0", Receiver::Alipay, true },
        { "the Alipay test ignores letter case", "COM.ALIPAY.IPHONECLIENT", "brellisk://safepay/?resultStatus=6001",
            Receiver::Alipay, true },
        { "oauth is tested before pay", "com.tencent.xin", id + "://oauth?code=c&state=s&next=" + id + "://pay",
            Receiver::Social, true },
        { "a payment return", "com.tencent.xin", id + "://pay/?returnKey=&ret=0", Receiver::WeChat, true },
        { "the WeChat markers ignore letter case", "com.tencent.xin", "WX1234567890ABCDEF://PAY/?ret=-2",
            Receiver::WeChat, true },
        // The marker may stand anywhere: the kit gets the URL and refuses it, and that refusal is the answer.
        { "a marker inside another URL", "com.example.browser", "brellisk://back?to=" + id + "://pay", Receiver::None,
            false },
        { "another app's WeChat id is no marker", "com.tencent.xin", "wx0000000000000000://pay/?ret=0", Receiver::None,
            true },
        { "anything else is accepted", "com.example.browser", "brellisk://home", Receiver::None, true },
    };
    // One launch serves every case; each case counts kit calls afresh through its own KitCalls.
    launch();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitCalls before;
        EXPECT_EQ(app->openURL(c.url, c.source), c.answer);
        EXPECT_EQ(before.receiverSince(), c.receiver);
    }
}

TEST_F(AppDelegateTest, PlainURLHandOverRefusesPaymentResultsAndGivesTheRestToTheSocialKit)
{
    launch();
    const std::string id = kWeChatAppId;
    std::vector<bool> answers;
    // The block is set so the test can show that neither a sourceless URL nor a non-WeChat source
    // ever answers it.
    app->setWxPayOKtoDo([&answers](bool ok) { answers.push_back(ok); });
    auto weChatCalls = kits::WeChatClient::shared().calls().size();
    // handleOpenURL has no source, so a payment return through it is refused and the WeChat kit
    // records nothing.
    EXPECT_FALSE(app->handleOpenURL(id + "://pay/?ret=0")) << "no sender, no payment result";
    EXPECT_EQ(kits::WeChatClient::shared().calls().size(), weChatCalls);
    EXPECT_TRUE(answers.empty());
    // A payment return from a browser is refused and the waiting block is left in place.
    EXPECT_FALSE(app->openURL(id + "://pay/?returnKey=&ret=0", "com.example.browser"));
    EXPECT_TRUE(answers.empty()) << "only WeChat hands back a payment result";
    EXPECT_TRUE(app->wxPayOKtoDo()) << "the pay page still waits for WeChat";
    auto socialCalls = kits::SocialKit::shared().calls().size();
    // An oauth URL without source goes to the social kit as one handleOpenURL call.
    EXPECT_TRUE(app->handleOpenURL(id + "://oauth?code=x&state=y"));
    EXPECT_EQ(kits::SocialKit::shared().calls().size(), socialCalls + 1);
    EXPECT_EQ(kits::SocialKit::shared().calls().back().name, "handleOpenURL");
}

// ---- WeChat payment results ----

TEST_F(AppDelegateTest, PaymentResultReachesTheLatestBlockOnceAndIsThenDropped)
{
    launch();
    std::vector<std::string> answers;
    // Both blocks capture page; once the local is reset only the blocks hold it, so its expiry
    // later shows the delegate released both.
    auto page = std::make_shared<int>(0);
    std::weak_ptr<int> pageAlive = page;
    app->setWxPayOKtoDo([&answers, page](bool ok) { answers.push_back(std::string("first ") + (ok ? "YES" : "NO")); });
    // Setting a second block replaces the first, so only "second YES" is answered.
    app->setWxPayOKtoDo([&answers, page](bool ok) { answers.push_back(std::string("second ") + (ok ? "YES" : "NO")); });
    page.reset();

    apptest::LogCapture log;
    const std::string id = kWeChatAppId;
    EXPECT_TRUE(app->openURL(id + "://pay/?returnKey=&ret=0", "com.tencent.xin"));
    EXPECT_EQ(answers, std::vector<std::string> { "second YES" });
    EXPECT_TRUE(log.contains("支付成功－PaySuccess，retcode = 0"));
    EXPECT_FALSE(app->wxPayOKtoDo()) << "the block answers one result";
    EXPECT_TRUE(pageAlive.expired()) << "nothing keeps the paying page alive afterwards";

    // A repeated return reaches no page.
    EXPECT_TRUE(app->openURL(id + "://pay/?returnKey=&ret=0", "com.tencent.xin"));
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(log.contains("no pay page waits"));
}

TEST_F(AppDelegateTest, FailedOrCancelledPaymentAnswersNoAndOtherResponsesLeaveTheBlock)
{
    launch();
    std::vector<bool> answers;
    app->setWxPayOKtoDo([&answers](bool ok) { answers.push_back(ok); });

    // A response of another kind, here an authorisation, neither answers nor clears the payment
    // block.
    kits::WeChatResponse auth;
    auth.kind = kits::WeChatResponse::Kind::Auth;
    auth.errCode = 0;
    app->onResp(auth);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(app->wxPayOKtoDo());

    apptest::LogCapture log;
    kits::WeChatResponse pay;
    // UserCancel is logged as retcode -2 and answered as false.
    pay.errCode = kits::WeChatResponse::UserCancel;
    pay.errStr = "cancelled";
    app->onResp(pay);
    EXPECT_EQ(answers, std::vector<bool> { false });
    EXPECT_TRUE(log.contains("错误，retcode = -2, retstr = cancelled"));
}

TEST_F(AppDelegateTest, WeChatPaymentAnswersThroughTheAppSwitch)
{
    // With WeChat reported installed and the wallet set to fail, the request goes through the app
    // switch and returns as a failed payment.
    foundation::Settings::shared().set("wechat_installed", "true");
    kits::SimulatedWallet::shared().setOutcome(kits::Outcome::Failure);
    launch();
    std::vector<bool> answers;
    app->setWxPayOKtoDo([&answers](bool ok) { answers.push_back(ok); });
    kits::WeChatPayRequest request { "", "1900000109", "wx2016", "Sign=WXPay", "nonce", 1'700'000'000, "sign" };
    ASSERT_TRUE(kits::WeChatClient::shared().sendPayRequest(request));
    // The wallet's answer arrives through posted work, so it only reaches the block after settle.
    settle();
    EXPECT_EQ(answers, std::vector<bool> { false });
}

// ---- Push messages ----

TEST_F(AppDelegateTest, PushMessageOpensTheNoticeOnTheHomeTabOnlyWhenNotActive)
{
    enum class State { Launching, Active, Background };
    struct Case {
        const char* name;
        State state;
        foundation::ValueMap payload;
        bool opens;
        std::string msgid;
    };
    // Traced: an int64 id of 90 is opened as "90"; a payload without an id opens a notice with an
    // empty id; arriving while active opens nothing but still stores the id.
    const Case cases[] = {
        { "opened from the notification centre", State::Launching, { { "push_chat_msgid", std::string("88") } }, true,
            "88" },
        { "arriving in the background", State::Background, { { "push_chat_msgid", std::string("89") } }, true, "89" },
        { "a numeric id", State::Background, { { "push_chat_msgid", int64_t { 90 } } }, true, "90" },
        { "a payload without id opens an empty id", State::Background, { { "aps", std::string("hello") } }, true, "" },
        { "arriving while active opens nothing", State::Active, { { "push_chat_msgid", std::string("91") } }, false,
            "91" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHome caseHome;
        apptest::resetPlatform();
        registerFakeScreens();
        returningResident();
        launch();
        if (c.state == State::Active)
            app->applicationDidBecomeActive();
        if (c.state == State::Background) {
            // Background is reached through active, then resign, then background, as the system
            // would order it.
            app->applicationDidBecomeActive();
            app->applicationWillResignActive();
            app->applicationDidEnterBackground();
        }
        auto tabs = shell();
        ASSERT_TRUE(tabs);
        // Selecting tab 3 first makes the switch to the home tab visible.
        tabs->setSelectedIndex(3);

        kits::PushClient::shared().deliverRemoteNotification(c.payload);
        settle();

        auto home = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(0));
        ASSERT_TRUE(home);
        // The push kit records each payload whether or not a notice opens.
        EXPECT_EQ(kits::PushClient::shared().receivedPayloads(), std::vector { c.payload });
        if (c.opens) {
            EXPECT_EQ(tabs->selectedIndex(), 0u);
            ASSERT_EQ(home->viewControllers().size(), 2u);
            auto notice = fake(home->topViewController());
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->className(), "MessageDetailViewController");
            EXPECT_EQ(notice->argument(), c.msgid);
        } else {
            EXPECT_EQ(tabs->selectedIndex(), 3u);
            EXPECT_EQ(home->viewControllers().size(), 1u);
        }
        // The delegate keeps the id in every case, including the active case where nothing opened.
        EXPECT_EQ(app->messageMsgidStr().value_or(""), c.msgid);
        app.reset();
    }
}

TEST_F(AppDelegateTest, PushMessageOpensNothingWithoutTheTabShell)
{
    // Without returningResident the root is the guide inside a stack, so there is no tab shell to
    // open a notice on.
    launch();
    auto before = app->window()->rootViewController();
    app->didReceiveRemoteNotification({ { "push_chat_msgid", std::string("7") } });
    EXPECT_EQ(app->window()->rootViewController(), before);
    EXPECT_EQ(describeRoot(*app), "Nav/GuideViewController");
    EXPECT_EQ(kits::PushClient::shared().receivedPayloads().size(), 1u);
}

TEST_F(AppDelegateTest, LaunchFromAPushMessageOpensItsNotice)
{
    returningResident();
    foundation::ValueMap payload { { "push_chat_msgid", std::string("55") } };
    // The payload passed as launch options is handed to the push kit and opens its notice on the
    // home tab during launch.
    launch({ payload });
    EXPECT_EQ(kits::PushClient::shared().launchOptions(), payload);
    auto home = std::dynamic_pointer_cast<ui::NavigationController>(shell()->viewControllers().at(0));
    ASSERT_EQ(home->viewControllers().size(), 2u);
    EXPECT_EQ(fake(home->topViewController())->argument(), "55");
}

TEST_F(AppDelegateTest, DeviceTokenGoesToThePushKitWhichShowsNoAlertOfItsOwn)
{
    launch();
    // The token string goes to the push kit as given; the kit keeps logging on and its own alert
    // off.
    app->didRegisterForRemoteNotificationsWithDeviceToken("abc123");
    auto& push = kits::PushClient::shared();
    EXPECT_EQ(push.deviceToken(), "abc123");
    EXPECT_TRUE(push.isLogEnabled());
    EXPECT_FALSE(push.autoAlert());
}

// ---- Location ----

class AppDelegateLocationTest : public AppDelegateTest {
protected:
    static constexpr location::Coordinate A { 22.54, 114.05 };
    // B differs from A in both latitude and longitude, so a rewrite of either value is visible.
    static constexpr location::Coordinate B { 22.60, 114.10 };

    static location::Placemark place(
        const location::Coordinate& at, std::optional<std::string> locality, std::optional<std::string> area)
    {
        // A nullopt locality or area models a placemark that lacks that field.
        location::Placemark placemark;
        placemark.coordinate = at;
        placemark.locality = std::move(locality);
        placemark.administrativeArea = std::move(area);
        return placemark;
    }

    void fix(const location::Coordinate& at)
    {
        // The call takes latitude first; settle then lets the geocoding result and the store run.
        location::LocationManager::deliverLocation(at.latitude, at.longitude);
        settle();
    }
};

TEST_F(AppDelegateLocationTest, FixStoresCityAndCoordinatesAsText)
{
    location::Geocoder::setPlacemarks(A, { place(A, "深圳市", "广东省") });
    launch();
    fix(A);
    // Coordinates are kept as text with six decimals: 114.05 becomes "114.050000".
    EXPECT_EQ(app->longitude(), "114.050000");
    EXPECT_EQ(app->latitude(), "22.540000");
    EXPECT_EQ(app->locationCity(), "深圳市");
    defaults().reload();
    EXPECT_EQ(defaults().string("locationCity"), "深圳市") << "written to disk";
    EXPECT_EQ(defaults().string("lon"), "114.050000");
    EXPECT_EQ(defaults().string("lat"), "22.540000");
}

TEST_F(AppDelegateLocationTest, UnchangedCityRewritesOnlyTheCoordinates)
{
    location::Geocoder::setPlacemarks(A, { place(A, "深圳市", "广东省") });
    location::Geocoder::setPlacemarks(B, { place(B, "深圳市", "广东省") });
    launch();
    fix(A);
    // Written between fixes so the test can see whether the second fix rewrites the city.
    defaults().setString("locationCity", "written elsewhere");
    fix(B);
    // The second fix finds the same city as the first and leaves the stored city alone while still
    // updating both coordinates.
    EXPECT_EQ(defaults().string("locationCity"), "written elsewhere");
    EXPECT_EQ(defaults().string("lon"), "114.100000");
    EXPECT_EQ(defaults().string("lat"), "22.600000");
}

TEST_F(AppDelegateLocationTest, CityComesFromLocalityElseAdministrativeAreaElseIsRemoved)
{
    struct Case {
        const char* name;
        std::optional<std::string> locality;
        std::optional<std::string> area;
        std::optional<std::string> city;
    };
    const Case cases[] = {
        { "locality", "广州市", "广东省", "广州市" },
        { "administrative area without locality", std::nullopt, "北京市", "北京市" },
        { "neither: the city is removed", std::nullopt, std::nullopt, std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        location::Geocoder::reset();
        // A second placemark with other values is added; the expectations follow the first
        // placemark only.
        location::Geocoder::setPlacemarks(A, { place(A, c.locality, c.area), place(A, "其他市", "其他省") });
        // An old city is stored before launch so its removal in the last case is visible.
        defaults().setString("locationCity", "旧城市");
        launch();
        fix(A);
        EXPECT_EQ(defaults().string("locationCity"), c.city);
        EXPECT_EQ(app->locationCity(), c.city);
        EXPECT_EQ(defaults().string("lon"), "114.050000");
        app.reset();
    }
}

TEST_F(AppDelegateLocationTest, GeocodingErrorOrNoPlacemarkStoresNothing)
{
    struct Case {
        const char* name;
        bool error;
        const char* logged;
    };
    const Case cases[] = {
        { "an error", true, "An error occurred = " },
        { "no placemark and no error", false, "No results were returned." },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        location::Geocoder::reset();
        if (c.error)
            location::Geocoder::setError(A, { location::LocationError::Network, "offline" });
        else
            location::Geocoder::setPlacemarks(A, {});
        // Old values are stored first so the test can show that a failed or empty geocode
        // overwrites none of them.
        defaults().setString("lon", "1.000000");
        defaults().setString("locationCity", "旧城市");
        apptest::LogCapture log;
        launch();
        fix(A);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(defaults().string("lon"), "1.000000");
        EXPECT_EQ(defaults().string("locationCity"), "旧城市");
        // The delegate still updates its own coordinates from the fix even though nothing is
        // stored.
        EXPECT_EQ(app->longitude(), "114.050000") << "the delegate keeps the fix itself";
        app.reset();
    }
}

}
