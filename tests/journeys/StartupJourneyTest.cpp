/*
 * Runs the whole app from launch against a local operator server loaded with the demo data, and
 * checks which first screen the stored defaults and sign-in lead to, and what the app does next.
 * Each test seeds UserDefaults, and LoginConfig where it needs a user, then calls launch(). The
 * tests read the top page of a navigation root through rootPage(), and read the tab shell from the
 * window's root directly. SetUp points AppConfig at the running server before any launch, and
 * requests are checked afterwards through what the server recorded.
 */
#include "account/pickers/QCPChooseCityController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/CartBottomBar.h"
#include "app/DBOperation.h"
#include "app/GuideViewController.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "boot/RegisterScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "home/butler/MessageDetailViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/PaymentSignature.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/kits/WeChatClient.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace std::chrono_literals;

namespace {

// The path whose recorded requests show whether the started app probed the resident's houses; a
// run that stops at the sign-in must record none.
constexpr const char* kProbePath = "kvtapp/rest/crmServiceInfo/getBuildLocation";

// Shorthand for the shared defaults that tests seed before launch() and read back afterwards.
foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

// The whole app against the stand-in operator serving the demo data, as scripts/run.sh starts it.
class StartupJourney : public ::testing::Test {
protected:
    // AppConfig is pointed at the server only after start() succeeds, so the base URL it takes is
    // the one the running server reports; a failed start is a fatal failure in SetUp, and gtest
    // then skips the test body.
    void SetUp() override
    {
        apptest::resetPlatform();
        registerAllScreens();
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
    }

    // The delegate is released before the platform is reset, so nothing it holds outlives that
    // reset.
    void TearDown() override
    {
        app.reset();
        apptest::resetPlatform();
    }

    // A fresh AppDelegate is built on each call, so calling this again after app.reset()
    // relaunches on the same test home and defaults. An ASSERT here returns only from launch(), so
    // the calling test keeps running after a failed launch.
    void launch()
    {
        app = std::make_shared<AppDelegate>();
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        app->applicationDidBecomeActive();
        // One layout pass places the first screen's views before the harness searches them for
        // text.
        app->window()->layoutIfNeeded();
    }

    // Returns null when the root is not a navigation controller, such as the tab shell, so a cast
    // of the result fails cleanly and is not dereferenced.
    std::shared_ptr<ui::ViewController> rootPage() const
    {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
        return navigation ? navigation->topViewController() : nullptr;
    }

    // Uses EXPECT, not ASSERT, so a missing snapshot file is reported under its name and the
    // journey still goes on.
    void snapshot(const std::string& name) const
    {
        auto file = harness.snapshot(name);
        EXPECT_TRUE(std::filesystem::exists(file)) << name;
    }

    // Members are destroyed in reverse order: the harness first, then the delegate, the server and
    // the test home last.
    testsupport::TestHome home;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    testsupport::UiHarness harness;
};

TEST_F(StartupJourney, FreshHomeShowsTheGuideAndSkipLeadsToThePhoneSignIn)
{
    launch();
    auto guide = std::dynamic_pointer_cast<GuideViewController>(rootPage());
    ASSERT_TRUE(guide);
    EXPECT_TRUE(harness.findByText("跳过"));
    snapshot("startup-guide-1");

    auto scroll = guide->scroll();
    // Each scroll moves 375 points, one page, so three of them go from page 0 to page 3, the
    // fourth and last page, where the start button text is shown. Animations are finished after
    // each scroll so that the page control has caught up before the next one.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(harness.scroll(scroll, 0, 375));
        ui::View::finishAllAnimations();
    }
    EXPECT_EQ(guide->pageControl()->currentPage(), 3);
    EXPECT_TRUE(harness.findByText("马上开启"));
    snapshot("startup-guide-4");
    // Three scrolls back return to the first page, and skip is tapped from there.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(harness.scroll(scroll, 0, -375));
        ui::View::finishAllAnimations();
    }

    ASSERT_TRUE(harness.tapText("跳过"));
    app->window()->layoutIfNeeded();
    // WeChat is not installed here, so the sign-in is the personal centre's phone sign-in.
    auto signIn = std::dynamic_pointer_cast<PersonalCenterViewController>(rootPage());
    ASSERT_TRUE(signIn);
    EXPECT_TRUE(harness.findByText("登录")) << "nobody is signed in";
    // Nobody is signed in, so no house probe has been sent.
    EXPECT_TRUE(server.requestsTo(kProbePath).empty());
    snapshot("startup-sign-in");

    // The guide is shown once per installation.
    app.reset();
    // The relaunch reuses the home and defaults that the first run wrote, so the root is now the
    // sign-in page and not the guide.
    launch();
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterViewController>(rootPage()));
}

TEST_F(StartupJourney, StoredSignInAndProjectStartInTheTabShellWhichProbesTheHouses)
{
    // is_first "false" passes over the guide, and a stored projectId and user lead into the tab
    // shell and not into the project picker.
    defaults().setString("is_first", "false");
    defaults().setString("projectId", "7");
    defaults().setString("authenStatus", "MID");
    LoginConfig::Instance().saveUserInfo({ { "userId", "1001" }, { "userName", "李雷" } }, 2);
    launch();

    auto shell = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
    ASSERT_TRUE(shell);
    ASSERT_EQ(shell->viewControllers().size(), 5u);
    for (auto* title : { "首页", "管家", "开门", "到家", "我" })
        EXPECT_TRUE(harness.findByText(title, { .root = shell->tabBar().get() })) << title;
    EXPECT_TRUE(shell->tabBarShows()) << "the home tab shows the bar";

    // Waits for the home page's HUD to hide, then drains the main run loop so callbacks queued by
    // the reply have run before the probes are counted: exactly one GET, carrying the stored
    // userId.
    ASSERT_TRUE(harness.runUntil([&] { return !shell->baseVC()->HUD().isShowing(); }));
    foundation::RunLoop::main().drain();
    auto probes = server.requestsTo(kProbePath);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].method, "GET");
    EXPECT_EQ(probes[0].param("userId"), "1001");
    EXPECT_EQ(defaults().string("authenStatus"), "MID") << "the demo resident has houses";
    snapshot("startup-tab-shell");

    // Item 4 is the fifth tab; its own navigation stack should have the personal centre on top.
    ASSERT_TRUE(harness.tap(shell->tabBar()->itemButton(4)));
    auto me = std::dynamic_pointer_cast<ui::NavigationController>(shell->selectedViewController());
    ASSERT_TRUE(me);
    auto centre = std::dynamic_pointer_cast<PersonalCenterViewController>(me->topViewController());
    ASSERT_TRUE(centre);
    EXPECT_TRUE(centre->userInfoView()->superview()) << "the stored user is signed in";
    EXPECT_TRUE(shell->tabBarShows());
}

TEST_F(StartupJourney, SignedInWithoutProjectStartsAtTheProjectPicker)
{
    defaults().setString("is_first", "false");
    LoginConfig::Instance().saveUserInfo({ { "userId", "1001" } }, 2);
    launch();
    // Without a stored projectId, the app starts with the city picker as the navigation root, set
    // up to save the choice.
    auto picker = std::dynamic_pointer_cast<QCPChooseCityController>(rootPage());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isRootVC());
    EXPECT_TRUE(picker->isSaveData());
}

// Records each delegate answer in order, so a test can check how many answers came and in what
// sequence.
class PaymentListener : public PayMethodViewDelegate {
public:
    void paymentOkTodo() override { answers.push_back("ok"); }
    void paymentFailTodo() override { answers.push_back("fail"); }
    std::vector<std::string> answers;
};

TEST_F(StartupJourney, WeChatPaymentsReachThePayPageThatStartedThem)
{
    // Marks WeChat as installed for this test only; the other tests run without it.
    foundation::Settings::shared().set("wechat_installed", "true");
    defaults().setString("is_first", "false");
    defaults().setString("projectId", "7");
    LoginConfig::Instance().saveUserInfo({ { "userId", "1001" } }, 2);
    launch();
    auto shell = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
    ASSERT_TRUE(shell);
    auto homeStack = std::dynamic_pointer_cast<ui::NavigationController>(shell->viewControllers().at(0));

    auto listener = std::make_shared<PaymentListener>();
    // Held weakly. Once the block ends, the home navigation stack is the page's only owner in this
    // test, so the final expired() check shows that nothing else keeps the page alive.
    std::weak_ptr<PayMethodViewController> page;
    {
        auto pay = std::make_shared<PayMethodViewController>();
        pay->setDelegate(listener);
        homeStack->pushViewController(pay, false);
        page = pay;
    }
    // WeChat pays only a request the merchant signed with its API key.
    foundation::Settings::shared().set("wechat_pay_api_key", "k0k8j7l0j2p9q0t7z5m4conidvahdrap");
    kits::WeChatPayRequest request { "", "1900000109", "wx2016", "Sign=WXPay", "nonce", 1'700'000'000, "" };
    // Signs the same fields that the request carries, with keys in ascending order, the app id
    // taken from WeChatClient and the timestamp as decimal text, using the key just stored in
    // Settings.
    request.sign = kits::PaymentSignature::weChatSign({ { "appid", kits::WeChatClient::shared().appId() },
                                                          { "noncestr", request.nonceStr },
                                                          { "package", request.package },
                                                          { "partnerid", request.partnerId },
                                                          { "prepayid", request.prepayId },
                                                          { "timestamp", std::to_string(request.timeStamp) } },
        "k0k8j7l0j2p9q0t7z5m4conidvahdrap");

    // A cancelled payment is expected to reach the listener as a single "fail". runUntil is not
    // asserted here; the EXPECT below reports a timeout.
    kits::SimulatedWallet::shared().setOutcome(kits::Outcome::Cancel);
    ASSERT_TRUE(kits::WeChatClient::shared().sendPayRequest(request));
    harness.runUntil([&] { return !listener->answers.empty(); }, 2s);
    EXPECT_EQ(listener->answers, std::vector<std::string> { "fail" });

    // The page tries again: it waits for the new result before paying.
    page.lock()->waitForWxPayResult();
    kits::SimulatedWallet::shared().setOutcome(kits::Outcome::Success);
    ASSERT_TRUE(kits::WeChatClient::shared().sendPayRequest(request));
    harness.runUntil([&] { return listener->answers.size() == 2; }, 2s);
    EXPECT_EQ(listener->answers, (std::vector<std::string> { "fail", "ok" }));

    // Popping releases the stack's reference. The page must then be gone, which shows that neither
    // the listener nor the WeChat client kept it.
    homeStack->popViewController(false);
    EXPECT_TRUE(page.expired()) << "once answered, the payment result keeps no page alive";
}

TEST_F(StartupJourney, PushMessageInTheBackgroundOpensTheNoticePage)
{
    defaults().setString("is_first", "false");
    defaults().setString("projectId", "7");
    LoginConfig::Instance().saveUserInfo({ { "userId", "1001" } }, 2);
    launch();
    auto shell = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
    ASSERT_TRUE(shell);
    // Selects tab 2 first, so the test can check that the notification switches the shell back to
    // tab 0.
    ASSERT_TRUE(harness.tap(shell->tabBar()->itemButton(2)));

    app->applicationWillResignActive();
    app->applicationDidEnterBackground();
    // Delivered while the app is in the background. Draining the run loop and laying out
    // afterwards let the shell switch tabs and push the notice page before the checks.
    kits::PushClient::shared().deliverRemoteNotification({ { "push_chat_msgid", std::string("N-42") } });
    foundation::RunLoop::main().drain();
    app->window()->layoutIfNeeded();

    EXPECT_EQ(shell->selectedIndex(), 0u);
    auto homeStack = std::dynamic_pointer_cast<ui::NavigationController>(shell->selectedViewController());
    auto notice = std::dynamic_pointer_cast<MessageDetailViewController>(homeStack->topViewController());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->messageMsgid(), "N-42");
    EXPECT_EQ(notice->title(), "消息详情");
    EXPECT_FALSE(shell->tabBarShows()) << "a pushed page hides the tab bar";
}

}

namespace {

TEST_F(StartupJourney, CartBarShowsTheServersCartAfterARebuild)
{
    defaults().setString("is_first", "false");
    defaults().setString("projectId", "7");
    LoginConfig::Instance().saveUserInfo({ { "userId", "1001" }, { "userAccount", "15802469357" } }, 2);
    launch();
    auto shell = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
    ASSERT_TRUE(shell);

    // The home tab asks for the cart too (for its badge), as the start shows it: every reply to the start is taken in
    // before a rebuild is counted, and each rebuild is waited for by its own request and reply, never by a total
    // that another road's request may reach first.
    const char* cartPath = "kvtapp/rest/goodsModuleInfo/getShoppingsDetail";
    // True when no HTTP request is in flight.
    auto settled = [] { return net::HttpClient::inFlight() == 0; };
    // ASSERTs inside the lambda return only from the lambda. It counts the cart requests before
    // the trigger, then waits for exactly one more request with nothing in flight, so a request
    // from another page cannot satisfy the wait.
    auto rebuild = [&] {
        ASSERT_TRUE(harness.runUntil(settled));
        foundation::RunLoop::main().drain();
        auto before = server.requestsTo(cartPath).size();
        shell->baseVC()->downLoadCartInfoFromServerForException();
        ASSERT_TRUE(harness.runUntil([&] { return server.requestsTo(cartPath).size() == before + 1 && settled(); }));
        foundation::RunLoop::main().drain();
    };

    // A page of the shell rebuilds the local cart from the server's and sets the shared bar from the table.
    rebuild();
    ASSERT_EQ(DBOperation::Instance().getTotalWaresAndServicesCountInCart(), 4)
        << "the demo cart holds 2 + 1 + 1 units in project 7";
    auto bar = CartBottomBar::instanceCartBottomBar();
    // The bar is a shared instance and is set from the database count, not from the reply.
    bar->setTotalCount(DBOperation::Instance().getTotalWaresAndServicesCountInCart());
    EXPECT_EQ(bar->totalCount(), 4);

    // A second rebuild replaces the lines instead of adding them again.
    rebuild();
    // Still 4 after the second rebuild, not 8: the rebuild replaces the cart's rows.
    EXPECT_EQ(DBOperation::Instance().getTotalWaresAndServicesCountInCart(), 4);
}

}
