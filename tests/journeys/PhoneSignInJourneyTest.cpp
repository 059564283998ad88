#include "account/pickers/QCPChooseCityController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/UserModel.h"
#include "boot/RegisterScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "home/parcels/MyExpressViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// Tests look up the requests the server recorded by these paths: the SMS send, the sign-in, the
// first-login probe and the usage log.
constexpr const char* kSendPath = "kvtapp/rest/goodsModuleInfo/saveMessageCartOrder";
constexpr const char* kSignInPath = "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid";
constexpr const char* kProbePath = "kvtapp/rest/crmServiceInfo/isPhoneFirstLogin";
constexpr const char* kLogPath = "kvtapp/rest/userInfo/saveHvrLoginLog";

foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

// A resident who has seen the guide signs in by phone against the stand-in operator's demo data.
class PhoneSignInJourney : public ::testing::Test {
protected:
    // The order matters: the data directory and the scripted reply are set before install and
    // start, and the app is given the base URL only once start has succeeded. A failed start
    // aborts the test here.
    void SetUp() override
    {
        apptest::resetPlatform();
        registerAllScreens();
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        // The first-login coupon counts as handed out already: its overlay would cover the shell.
        services.module<operatorstub::MarketingService>().scriptReply(
            operatorstub::MarketingService::kCheckPath, R"({"code":"0","subCode":"20"})");
        services.install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        // Every launch in these tests reads this value. The projectId, which decides where sign-in
        // ends, is set per test.
        defaults().setString("is_first", "false");
    }

    void TearDown() override
    {
        // Settling first lets any pending request finish before the app that made it is destroyed,
        // and the app is released before the platform is reset.
        settle();
        app.reset();
        apptest::resetPlatform();
    }

    std::shared_ptr<PersonalCenterViewController> launchSignedOut()
    {
        // The delegate is kept in the fixture so tests and TearDown can reach its window and user
        // list.
        app = std::make_shared<AppDelegate>();
        EXPECT_TRUE(app->didFinishLaunchingWithOptions());
        app->applicationDidBecomeActive();
        app->window()->layoutIfNeeded();
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
        // The result is nullptr unless the root is a navigation stack topped by the personal
        // centre page, so each test ASSERTs on it before use.
        return navigation ? std::dynamic_pointer_cast<PersonalCenterViewController>(navigation->topViewController())
                          : nullptr;
    }

    void settle()
    {
        // The wait alone is not enough, because completion handlers queued on the main run loop
        // have not yet run; the drain runs them.
        harness.runUntil([] { return net::HttpClient::inFlight() == 0; });
        foundation::RunLoop::main().drain();
    }

    // Types into the emptied field (the sign-in page starts with the test account filled in).
    void typeInto(const std::shared_ptr<ui::TextField>& field, const std::string& text)
    {
        field->setText("");
        // Tapping gives the field focus, so the harness's typing goes through the field's input
        // handling and its limits apply, unlike setText.
        ASSERT_TRUE(harness.tap(field));
        ASSERT_TRUE(harness.type(text));
    }

    static std::string toastText()
    {
        auto toast = AppToast::shareInstance();
        // The result is empty when the toast is not attached to any view, so a toast that was
        // removed counts as no toast.
        return toast->superview() ? toast->textLabel()->text() : std::string();
    }

    testsupport::TestHome home;
    // Before the server, which calls into the modules until it stops.
    operatorstub::OperatorServices services { BRELLISK_DEMO_DATA };
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    testsupport::UiHarness harness;
};

TEST_F(PhoneSignInJourney, CodeBySmsSignsInAndOpensTheTabShellWithThePersonalCentre)
{
    // With a stored project, sign-in ends on the tab shell. The second test leaves the project
    // unset and gets the project picker instead.
    defaults().setString("projectId", "7");
    auto page = launchSignedOut();
    ASSERT_TRUE(page);
    EXPECT_TRUE(harness.findByText("获取验证码"));
    harness.snapshot("journey-phone-sign-in");

    // The phone field stops at a mobile number's 11 digits, typed or pasted; deleting still works.
    for (auto& [typed, shown] : { std::pair { "1380013800012345", "13800138000" }, std::pair { "138", "138" } }) {
        // In the first case, 16 typed digits are cut to their first 11. In the second, 3 digits
        // are kept as they are.
        typeInto(page->loginUserName(), typed);
        EXPECT_EQ(page->loginUserName()->text(), shown) << typed;
    }
    // setText skips the limit to fill exactly 11 digits, and insertText then acts as a paste of 2
    // more. The 13 digits are refused whole rather than cut back.
    page->loginUserName()->setText("13800138000");
    page->loginUserName()->insertText("12");
    EXPECT_EQ(page->loginUserName()->text(), "13800138000") << "a paste past 11 digits is not taken";
    // Deleting still works on a full field: the 11 digits become 10.
    harness.deleteBackward();
    EXPECT_EQ(page->loginUserName()->text(), "1380013800");
    typeInto(page->loginUserName(), "13800138000");
    ASSERT_TRUE(harness.tapText("获取验证码"));
    settle();
    EXPECT_EQ(toastText(), "验证码已发送");
    auto sent = server.lastRequestTo(kSendPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->param("mobiles"), "13800138000");
    EXPECT_EQ(sent->param("type"), "1");
    // The code is read from the recorded send request, as the resident would read it from the SMS.
    // An empty code would make the sign-in below meaningless.
    auto code = sent->param("content").value_or("");
    ASSERT_FALSE(code.empty());
    // One second after the send, the button title shows the remaining count in parentheses.
    harness.advanceClock(1);
    EXPECT_EQ(page->btnIdCode()->currentTitle(), "(59)");
    harness.snapshot("journey-count-down");

    typeInto(page->code(), code);
    ASSERT_TRUE(harness.tap(page->loginButton()));
    settle();
    // Exactly one sign-in and one probe request are made, so no extra sign-in happens behind the
    // screen.
    EXPECT_EQ(server.requestsTo(kSignInPath).size(), 1u);
    EXPECT_EQ(server.requestsTo(kProbePath).size(), 1u);
    auto shell = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
    ASSERT_TRUE(shell) << "a project is stored, so the tab shell comes up";
    EXPECT_TRUE(LoginConfig::Instance().userLogged());
    EXPECT_EQ(LoginConfig::Instance().userID(), "1001");
    ASSERT_EQ(app->userArray().size(), 1u);
    EXPECT_EQ(app->userArray()[0]->userName(), "李雷");

    app->window()->layoutIfNeeded();
    // Index 4 of the tab bar is the item whose navigation stack holds the personal centre, as the
    // casts below check.
    ASSERT_TRUE(harness.tap(shell->tabBar()->itemButton(4)));
    auto me = std::dynamic_pointer_cast<ui::NavigationController>(shell->selectedViewController());
    ASSERT_TRUE(me);
    auto centre = std::dynamic_pointer_cast<PersonalCenterViewController>(me->topViewController());
    ASSERT_TRUE(centre);
    // The centre loads the resident's details over the network, so its labels are checked only
    // after the requests settle.
    settle();
    app->window()->layoutIfNeeded();
    // The label joins the name and the community and keeps a trailing space; the comparison is
    // exact.
    EXPECT_EQ(centre->userName()->text(), "李雷 认证社区:阳光花园 ");
    EXPECT_TRUE(harness.findByText("我的跳蚤市场"));
    harness.snapshot("journey-personal-centre");

    ASSERT_TRUE(harness.tapText("快递订单"));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<MyExpressViewController>(me->topViewController()));
    auto log = server.lastRequestTo(kLogPath);
    ASSERT_TRUE(log);
    // The whole parameter set is compared, so a missing or extra field fails the test.
    EXPECT_EQ(log->params,
        (operatorstub::Fields {
            { "ownerId", "1001" }, { "projectId", "7" }, { "moduleId", "30" }, { "fromId", "40" } }));
}

TEST_F(PhoneSignInJourney, TestAccountWithoutProjectSignsInOnceAndOpensTheProjectPicker)
{
    // Even when the server calls it a first sign-in, the resident is signed in once.
    server.script(kProbePath, { .body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><string>1</string>" });
    auto page = launchSignedOut();
    ASSERT_TRUE(page);
    typeInto(page->loginUserName(), "15802469357");
    typeInto(page->code(), "240917");
    // The keyboard is up after typing the code, so the checks below show that the picker's arrival
    // dismisses it.
    ASSERT_TRUE(ui::Keyboard::isVisible());
    ASSERT_TRUE(harness.tapText("登录", { .root = page->loginView().get() }));
    settle();
    // The code's field is under the picker now, and its keyboard with it.
    EXPECT_FALSE(page->code()->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::isVisible());

    auto requests = server.requestsTo(kSignInPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("openid"), "15802469357");
    // The parameter is absent rather than empty, because param returns an empty optional.
    EXPECT_FALSE(requests[0].param("projectId")) << "no project is stored";
    EXPECT_TRUE(server.requestsTo(kSendPath).empty()) << "the test account needs no SMS";
    // The picker is presented modally from the sign-in page, inside its own navigation stack. It
    // is flagged as a root picker whose choice is saved.
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(page->presentedViewController());
    ASSERT_TRUE(stack);
    auto picker = std::dynamic_pointer_cast<QCPChooseCityController>(stack->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isRootVC());
    EXPECT_TRUE(picker->isSaveData());
}

// The demo account, filled in on the sign-in page, still signs in after a code went to another number; then
// every page the personal centre's menu opens has a title and a back arrow that leads back to the menu.
TEST_F(PhoneSignInJourney, DemoAccountSignsInAndEveryMenuPageLeadsBackToTheMenu)
{
    defaults().setString("projectId", "7");
    auto page = launchSignedOut();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->loginUserName()->text(), "15802469357") << "the demo account is filled in";
    EXPECT_EQ(page->code()->text(), "240917");

    // A code is first sent to another number, so the demo sign-in that follows shows it is not
    // tied to the last code sent.
    typeInto(page->loginUserName(), "13800138000");
    ASSERT_TRUE(harness.tapText("获取验证码"));
    settle();
    ASSERT_TRUE(server.lastRequestTo(kSendPath));
    typeInto(page->loginUserName(), "15802469357");
    typeInto(page->code(), "240917");
    ASSERT_TRUE(harness.tap(page->loginButton()));
    settle();
    auto shell = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
    ASSERT_TRUE(shell) << "the demo code signs in whatever code was sent last";
    EXPECT_EQ(server.lastRequestTo(kSignInPath)->param("openid"), "15802469357");

    app->window()->layoutIfNeeded();
    ASSERT_TRUE(harness.tap(shell->tabBar()->itemButton(4)));
    auto me = std::dynamic_pointer_cast<ui::NavigationController>(shell->selectedViewController());
    ASSERT_TRUE(me);
    // The centre is kept untyped because it is only compared by identity to the top of the stack
    // after each back tap.
    auto centre = me->topViewController();
    settle();
    app->window()->layoutIfNeeded();

    struct Row {
        const char* text;
        const char* title;
    };
    const Row rows[] = {
        { "购物车", "购物车" },
        { "实物订单", "实物订单" },
        { "服务订单", "服务订单" },
        { "快递订单", "快递订单" },
        { "缴费订单", "缴费订单" },
        { "我的优惠券", "我的优惠券" },
        { "我的跳蚤市场", "我的跳蚤市场" },
        { "我的报事", "我的报事" },
        { "我的收藏夹", "我的收藏夹" },
        { "关于我们", "关于我们" },
    };
    // Titles are searched only inside this stack's bar, so a title label inside the page body does
    // not count.
    auto bar = me->navigationBar();
    for (auto& row : rows) {
        SCOPED_TRACE(row.text);
        // A page's toast shows over the shell for a while; the row under it is tapped once it has gone.
        AppToast::shareInstance()->removeFromSuperview();
        // Lower rows may be off screen, so the row is scrolled into view within the centre's view
        // before it is tapped.
        harness.revealText(row.text, { .root = centre->view().get() });
        ASSERT_TRUE(harness.tapText(row.text, { .root = centre->view().get() }));
        settle();
        app->window()->layoutIfNeeded();
        // The pushed page must be a BaseViewController, since its left bar item is read below, and
        // it must not be the centre itself.
        auto pushed = std::dynamic_pointer_cast<BaseViewController>(me->topViewController());
        ASSERT_TRUE(pushed);
        ASSERT_NE(pushed, centre);
        EXPECT_EQ(pushed->title(), row.title);
        EXPECT_TRUE(harness.findByText(row.title, { .root = bar.get() })) << "the title is on the bar";
        // The class name keeps each row's snapshot distinct.
        harness.snapshot(std::string("journey-menu-page-") + pushed->className());

        auto left = pushed->viewNavBarLeftItem();
        ASSERT_TRUE(left && !left->subviews().empty());
        // The back arrow is taken to be the first subview of the left bar item, and it must be a
        // button whose normal image is "BackNorImg".
        auto arrow = std::dynamic_pointer_cast<ui::Button>(left->subviews()[0]);
        ASSERT_TRUE(arrow);
        EXPECT_EQ(arrow->image(ui::Normal).name(), "BackNorImg");
        ASSERT_TRUE(harness.tap(arrow));
        settle();
        app->window()->layoutIfNeeded();
        EXPECT_EQ(me->topViewController(), centre) << "the back arrow leads back to the menu";
        EXPECT_FALSE(shell->isTabBarHidden()) << "and the tab bar is back";
    }
}

}
