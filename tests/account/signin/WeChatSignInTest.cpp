/*
 * Tests the WeChat sign-in page by launching AppDelegate against a scripted server, with settings
 * under which WeChat counts as installed and returns unionid union-42, so the launch roots the
 * window at PersonalWeinXinLoginViewController. Tests tap the agreement box and the WeChat button,
 * then check the request posted to registerOwnerByOpenid, the statistics event, toasts, alerts,
 * the users AppDelegate keeps, what LoginConfig records and what the window is rooted at. The
 * sign-in, personal centre and project picker factories are replaced, the picker counting how
 * often it is built. TearDown waits for replies still in flight and closes the database so no
 * state reaches the next test.
 */
#include "account/signin/PersonalWeinXinLoginViewController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/RequestFailure.h"
#include "app/UserModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/account/SignInTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace signintest;

namespace {

// Path the sign-in request posts to; the server is scripted and queried with it.
constexpr const char* kSignInPath = "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid";
// The app id also serves as the URL scheme of the forged returns built below.
constexpr const char* kAppId = "wxtest0001";

foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

// Screen that only reports the class name it was given, so a test can see which factory produced
// the top screen.
class StandInScreen : public BaseViewController {
public:
    explicit StandInScreen(std::string name)
        : m_name(std::move(name))
    {
    }
    std::string className() const override { return m_name; }

private:
    std::string m_name;
};

// The app launched signed out with WeChat installed, so that its root is the WeChat sign-in page; the
// project picker is a stand-in that counts how often the window is re-rooted into it.
class WeChatSignInTest : public ::testing::Test {
protected:
    // Settings and the is_first default are set before any launch() so the launch sees them when
    // it picks the root.
    void SetUp() override
    {
        apptest::resetPlatform();
        auto& settings = foundation::Settings::shared();
        settings.set("wechat_app_id", kAppId);
        settings.set("wechat_app_secret", "0123456789abcdef0123456789abcdef");
        settings.set("can_open_schemes", "weixin");
        settings.set("wechat_installed", "true");
        settings.set("wechat_unionid", "union-42");
        defaults().setString("is_first", "false");
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());

        auto& screens = Screens::shared();
        screens.weChatLogin = [] { return std::make_shared<PersonalWeinXinLoginViewController>(); };
        screens.personalCenter = [] { return std::make_shared<StandInScreen>("PersonalCenterViewController"); };
        // Counts each picker built; every request for it must ask for a root screen that saves
        // data.
        screens.projectPicker = [this](bool isRootVC, bool isSaveData) {
            ++pickersMade;
            EXPECT_TRUE(isRootVC && isSaveData);
            return std::make_shared<StandInScreen>("QCPChooseCityController");
        };
    }

    void TearDown() override
    {
        // Replies are drained before the page and app are released and the database is closed.
        waitForReplies();
        page.reset();
        app.reset();
        DBOperation::Instance().close();
        apptest::resetPlatform();
    }

    // Runs the loop until every reply under way has been taken in (five seconds at the most): the tab shell asks
    // for the resident's houses once signed in, and a reply that came in during the next test would act in it (a
    // toast over its page).
    static void waitForReplies()
    {
        foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }, std::chrono::seconds(5));
    }

    void launch()
    {
        app = std::make_shared<AppDelegate>();
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        app->applicationDidBecomeActive();
        app->window()->layoutIfNeeded();
        // The root is a navigation controller and the sign-in page must be its top screen.
        page = std::dynamic_pointer_cast<PersonalWeinXinLoginViewController>(topOfRoot());
        ASSERT_TRUE(page) << "WeChat is installed, so its sign-in is the root";
    }

    std::shared_ptr<ui::ViewController> topOfRoot() const
    {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
        // Yields nullptr whenever the window's root is not a NavigationController.
        return navigation ? navigation->topViewController() : nullptr;
    }

    // Taps the WeChat button and waits until the kit has answered and the server's reply, if any, is handled.
    void tapWeChat()
    {
        ASSERT_TRUE(harness.tap(page->weiXinLoginButton()));
        // Waits for handleOpenURL first, because the HUD only shows once the request starts;
        // checking the HUD before WeChat answered would pass at once.
        ASSERT_TRUE(harness.runUntil([&] {
            auto& calls = kits::SocialKit::shared().calls();
            return std::any_of(calls.begin(), calls.end(), [](auto& c) { return c.name == "handleOpenURL"; });
        }));
        settle();
        // The overlay shows from the request's start until its reply is handled.
        ASSERT_TRUE(harness.runUntil([&] { return !page->HUD().isShowing(); }));
        settle();
    }

    // Number of authorization requests made to the kit; zero means the tap stopped before asking
    // it.
    size_t authorizeCalls() const
    {
        auto& calls = kits::SocialKit::shared().calls();
        return std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.name == "authorize"; });
    }

    testsupport::TestHome home;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<PersonalWeinXinLoginViewController> page;
    testsupport::UiHarness harness;
    int pickersMade { 0 };
};

TEST_F(WeChatSignInTest, PageLooksAsDesignedWithTheBoxTicked)
{
    launch();
    EXPECT_EQ(page->title(), "登陆");
    EXPECT_EQ(page->weiXinLoginButton()->backgroundColor(), ui::Color::rgb255(1, 204, 0));
    EXPECT_EQ(page->backgroundView()->backgroundColor(), ui::Color::rgb255(255, 244, 232));
    auto box = page->registerBooButton();
    EXPECT_TRUE(box->isSelected());
    // Normal and Selected use different images, and the Normal image must actually load.
    EXPECT_EQ(box->image(ui::Normal).name(), "weiXincheckBoxNO@2x");
    EXPECT_EQ(box->image(ui::Selected).name(), "weiXincheckBoxOK@2x");
    EXPECT_FALSE(box->image(ui::Normal).isEmpty());
    harness.snapshot("wechat-sign-in");

    // Each tap toggles the box's selection.
    ASSERT_TRUE(harness.tap(box));
    EXPECT_FALSE(box->isSelected());
    ASSERT_TRUE(harness.tap(box));
    EXPECT_TRUE(box->isSelected());
}

TEST_F(WeChatSignInTest, UntickedAgreementOnlyAsksForItAndRecordsNothing)
{
    launch();
    // The box starts ticked, so one tap unticks it.
    ASSERT_TRUE(harness.tap(page->registerBooButton()));
    ASSERT_TRUE(harness.tap(page->weiXinLoginButton()));
    settle();
    EXPECT_EQ(alerts(), std::vector<std::string> { "温馨提醒|请同意用户使用协议" });
    harness.snapshot("wechat-sign-in-agreement-alert");
    // No statistics event and no authorize call: the agreement check runs before anything else.
    EXPECT_TRUE(kits::Statistics::shared().events().empty());
    EXPECT_EQ(authorizeCalls(), 0u);
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(server.requestsTo(kSignInPath).empty());
}

// One row per kind of reply of "registerOwnerByOpenid", signed in through WeChat without a stored project.
struct ReplyCase {
    const char* name;
    // Items of the reply's "list" array, each a set of field pairs.
    std::vector<Item> reply;
    std::string toast; // the last toast shown
    size_t users; // in the app delegate's list afterwards
    int reRoots; // how often the window became the project picker
    std::string storedUserId; // "" when nobody is signed in
};

// Names each parameter by its case name in gtest output.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class WeChatReplyTest : public WeChatSignInTest, public ::testing::WithParamInterface<ReplyCase> { };

TEST_P(WeChatReplyTest, ReplyDecidesWhoIsSignedInAndTheWindowIsReRootedOnce)
{
    auto& c = GetParam();
    server.script(kSignInPath, items("list", c.reply));
    launch();
    tapWeChat();

    auto requests = server.requestsTo(kSignInPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    operatorstub::Fields expected { { "openid", "union-42" }, { "type", "1" } };
    EXPECT_EQ(requests[0].params, expected) << "no project stored: no projectId";
    ASSERT_EQ(kits::Statistics::shared().events().size(), 1u);
    EXPECT_EQ(kits::Statistics::shared().events()[0].name, "login_wechat");
    EXPECT_EQ(page->openid(), "union-42");

    EXPECT_EQ(toastText(), c.toast);
    // Every user kept must carry loginType 1.
    EXPECT_EQ(app->userArray().size(), c.users);
    for (auto& user : app->userArray())
        EXPECT_EQ(user->loginType(), 1);
    EXPECT_EQ(pickersMade, c.reRoots);
    auto& record = LoginConfig::Instance();
    EXPECT_EQ(record.userLogged(), !c.storedUserId.empty());
    EXPECT_EQ(record.userID(), c.storedUserId);
    if (!c.storedUserId.empty()) {
        EXPECT_EQ(record.loginType(), 1);
    }
    auto root = topOfRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->className(), c.reRoots ? "QCPChooseCityController" : "PersonalWeinXinLoginViewController");
}

// SeveralItems keeps three users and stores the last, u3, yet re-roots once; GoodThenDisabled
// keeps u1 and re-roots once but ends on the disabled toast, so a later disabled item neither
// removes the earlier user nor re-roots again; Empty signs nobody in and leaves the sign-in page
// as root.
INSTANTIATE_TEST_SUITE_P(Replies, WeChatReplyTest,
    ::testing::Values(ReplyCase { "Disabled", { { { "result", "2" }, { "userId", "u9" } } }, "账号已被禁用", 0, 0, "" },
        ReplyCase { "NewlyRegistered", { { { "result", "1" }, { "userId", "u1" } } }, "注册并登陆", 1, 1, "u1" },
        ReplyCase { "Known", { { { "result", "0" }, { "userId", "u1" } } }, "", 1, 1, "u1" },
        ReplyCase { "SeveralItems",
            { { { "result", "1" }, { "userId", "u1" } }, { { "result", "0" }, { "userId", "u2" } },
                { { "result", "0" }, { "userId", "u3" } } },
            "注册并登陆", 3, 1, "u3" },
        ReplyCase { "GoodThenDisabled", { { { "result", "0" }, { "userId", "u1" } }, { { "result", "2" } } },
            "账号已被禁用", 1, 1, "u1" },
        ReplyCase { "Empty", {}, "", 0, 0, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeChatSignInTest, StoredProjectGoesWithTheRequestAndTheTabShellBecomesTheRoot)
{
    // A stored projectId joins the request and makes MainViewController the root, so the picker is
    // never built.
    defaults().setString("projectId", "7");
    server.script(kSignInPath, items("list", { { { "result", "0" }, { "userId", "u1" }, { "userName", "韩梅梅" } } }));
    launch();
    tapWeChat();

    auto request = server.lastRequestTo(kSignInPath);
    ASSERT_TRUE(request);
    operatorstub::Fields expected { { "openid", "union-42" }, { "type", "1" }, { "projectId", "7" } };
    EXPECT_EQ(request->params, expected);
    EXPECT_TRUE(std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController()));
    EXPECT_EQ(pickersMade, 0);
    ASSERT_FALSE(app->userArray().empty());
    // The userName in the reply reaches both the kept user and LoginConfig.
    EXPECT_EQ(app->userArray()[0]->userName(), "韩梅梅");
    EXPECT_EQ(LoginConfig::Instance().userName(), "韩梅梅");
}

TEST_F(WeChatSignInTest, CancelOrFailureInWeChatLeavesThePageWithoutAWord)
{
    // The wechat_sign_in setting selects the outcome the kit reports for each round.
    for (const char* outcome : { "cancel", "failure" }) {
        SCOPED_TRACE(outcome);
        foundation::Settings::shared().set("wechat_sign_in", outcome);
        launch();
        tapWeChat();
        EXPECT_TRUE(server.requestsTo(kSignInPath).empty());
        EXPECT_EQ(toastText(), "");
        EXPECT_TRUE(alerts().empty());
        EXPECT_EQ(topOfRoot(), page);
        EXPECT_FALSE(page->openid());
        EXPECT_FALSE(LoginConfig::Instance().userLogged());
        // Each round releases the app, closes the database and resets the kit's recorded calls so
        // the next launch starts fresh.
        page.reset();
        app.reset();
        DBOperation::Instance().close();
        kits::SocialKit::shared().reset();
    }
}

TEST_F(WeChatSignInTest, AccountWithoutUnionIdIsReportedAndNotSentToTheServer)
{
    // An empty unionid makes the page show its error toast without posting anything.
    foundation::Settings::shared().set("wechat_unionid", "");
    launch();
    tapWeChat();
    EXPECT_EQ(toastText(), "error:登陆失败");
    EXPECT_TRUE(server.requestsTo(kSignInPath).empty());
    EXPECT_FALSE(LoginConfig::Instance().userLogged());
}

TEST_F(WeChatSignInTest, ForgedReturnFromWeChatSignsNobodyIn)
{
    // The person backs out in WeChat; meanwhile another app hands over a sign-in return it made up.
    foundation::Settings::shared().set("wechat_sign_in", "cancel");
    // The server would sign in "intruder" if asked, so an empty request list shows the forged
    // returns were ignored.
    server.script(kSignInPath, items("list", { { { "result", "0" }, { "userId", "intruder" } } }));
    launch();
    ASSERT_TRUE(harness.tap(page->weiXinLoginButton()));
    // Two forged returns, with and without a state parameter, follow the cancel; all three
    // handleOpenURL calls must be seen before checking.
    app->openURL(std::string(kAppId) + "://oauth?code=forged&state=guessed", "com.tencent.xin");
    app->openURL(std::string(kAppId) + "://oauth?code=forged", "com.tencent.xin");
    ASSERT_TRUE(harness.runUntil([&] {
        auto& calls = kits::SocialKit::shared().calls();
        return std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.name == "handleOpenURL"; }) == 3;
    }));
    settle();
    EXPECT_TRUE(server.requestsTo(kSignInPath).empty());
    EXPECT_FALSE(page->openid());
    EXPECT_FALSE(LoginConfig::Instance().userLogged());
    EXPECT_EQ(pickersMade, 0);
}

TEST_F(WeChatSignInTest, FailedRequestShowsTheFailureToastAndSignsNobodyIn)
{
    // An HTTP 500 gives the common failure toast and leaves the sign-in page as root.
    server.script(kSignInPath, { 500, "text/plain", "down" });
    launch();
    tapWeChat();
    EXPECT_EQ(server.requestsTo(kSignInPath).size(), 1u);
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_FALSE(LoginConfig::Instance().userLogged());
    EXPECT_EQ(topOfRoot(), page);
}

TEST_F(WeChatSignInTest, AgreementLinkOpensTheAgreementPage)
{
    launch();
    // The agreement link pushes ProtocoViewController onto the root's navigation stack.
    ASSERT_TRUE(harness.tap(page->protocolButton()));
    app->window()->layoutIfNeeded();
    auto top = topOfRoot();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->className(), "ProtocoViewController");
}

}
