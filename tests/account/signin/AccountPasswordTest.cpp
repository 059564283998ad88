#include "account/signin/PersonalCenterCommonLoginViewController.h"
#include "account/signin/PersonalCenterFindPwdViewController.h"
#include "account/signin/PersonalCenterModPwdViewController.h"
#include "account/signin/PersonalCenterRegisterViewController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/LoginConfig.h"
#include "app/RequestFailure.h"
#include "app/UserModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/account/SignInTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace signintest;

namespace {

constexpr const char* kLoginPath = "kvtapp/rest/crmServiceInfo/login";
constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/register";
constexpr const char* kResetPath = "kvtapp/rest/crmServiceInfo/resetPassWord";
constexpr const char* kEditPath = "kvtapp/rest/crmServiceInfo/editPassWord";
constexpr const char* kGatewayPath = "sms/interface/sendmess.htm";
// Written into Settings in SetUp; the SMS test expects both in the gateway request and in no
// captured log line.
constexpr const char* kGatewayAccount = "gwacct";
constexpr const char* kGatewayPassword = "731902";
// An 11-digit mobile number used as the account throughout; the phone field test relies on that
// length.
constexpr const char* kNumber = "13800138000";

foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

// Builds the gateway's XML reply; SetUp scripts errorcode "1" as the default, and the refusal test
// swaps in other codes and messages.
operatorstub::Reply gatewayReply(const std::string& errorcode, const std::string& message)
{
    return xml("<sendresult><errorcode>" + errorcode + "</errorcode><message>" + message + "</message></sendresult>");
}

// Sits at the bottom of the stack under the personal centre's class name, and is also pushed above
// a form when a test needs some page on top of it.
class StandInScreen : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterViewController"; }
};

// The account sign-in pushed over the personal centre; registration and reset are pushed over it.
class AccountPasswordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the gateway account is written, so every test starts from the same reset
        // platform plus these two settings.
        apptest::resetPlatform();
        auto& settings = foundation::Settings::shared();
        settings.set("sms_account", kGatewayAccount);
        settings.set("sms_password", kGatewayPassword);
        // The server must be running before its base URL is handed to AppConfig on the next line.
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        // Success replies by default, so a test only scripts the path whose failure it is
        // checking.
        server.script(kGatewayPath, gatewayReply("1", "ok"));
        for (auto* path : { kRegisterPath, kResetPath, kEditPath })
            server.script(path, text("1"));

        window->makeKeyAndVisible();
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<StandInScreen>());
        window->setRootViewController(navigation);
        signIn = std::make_shared<PersonalCenterCommonLoginViewController>();
        navigation->pushViewController(signIn, false);
        window->layoutIfNeeded();
    }

    void TearDown() override
    {
        // Detaching the root drops the window's hold on the stack before the platform is reset.
        window->setRootViewController(nullptr);
        apptest::resetPlatform();
    }

    void settleRequest(BaseViewController& page)
    {
        // The HUD hiding marks the end of a request; the test fails here if runUntil gives up, and
        // settle() then lets the toasts, alerts or pushes that follow appear.
        ASSERT_TRUE(harness.runUntil([&] { return !page.HUD().isShowing(); }));
        settle();
    }

    // Creates the page, pushes it without animation and lays out, so its views have frames before
    // a test taps them.
    template<class Page>
    std::shared_ptr<Page> push()
    {
        auto page = std::make_shared<Page>();
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        return page;
    }

    // Asks for a code for the number; answers the code the gateway was sent, "" when nothing was sent.
    std::string requestCode(SmsCodeFormViewController& page, const std::string& number = kNumber)
    {
        // Clearing first means the check below and lastRequestTo see only what this tap sent.
        server.clearRequests();
        page.userAccount()->setText(number);
        EXPECT_TRUE(harness.tap(page.btnIdCode()));
        // No gateway request and no HUD means the page turned the number down by itself, so there
        // is nothing to wait for and "" is returned at once.
        if (server.requestsTo(kGatewayPath).empty() && !page.HUD().isShowing())
            return "";
        settleRequest(page);
        auto request = server.lastRequestTo(kGatewayPath);
        // The gateway's content parameter is the code itself; "" when the request is missing or
        // carries no content.
        return request ? request->param("content").value_or("") : "";
    }

    // Sets all four fields of an SMS form in one call; used right before a submit.
    void fill(SmsCodeFormViewController& page, const std::string& number, const std::string& password,
        const std::string& confirmation, const std::string& code)
    {
        page.userAccount()->setText(number);
        page.password()->setText(password);
        page.confirmPassword()->setText(confirmation);
        page.IdCode()->setText(code);
    }

    // Members are built in declaration order and destroyed in reverse, so the test home outlives
    // the server, the app and the window.
    testsupport::TestHome home;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app { std::make_shared<AppDelegate>() };
    // The window size every layout and snapshot in these tests is taken at.
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667)) };
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<PersonalCenterCommonLoginViewController> signIn;
    testsupport::UiHarness harness;
};

// Account sign-in

TEST_F(AccountPasswordTest, SignInPageLeadsToRegistrationAndReset)
{
    EXPECT_EQ(signIn->title(), "登录");
    signIn->UserName()->setText(kNumber);
    harness.snapshot("account-sign-in");

    // Tapping the registration link pushes the registration page; popping it brings the sign-in
    // back on top for the next tap.
    ASSERT_TRUE(harness.tapText("注册"));
    window->layoutIfNeeded();
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterRegisterViewController>(navigation->topViewController()));
    navigation->popViewController(false);
    window->layoutIfNeeded();
    ASSERT_TRUE(harness.tap(signIn->findPwdButton()));
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterFindPwdViewController>(navigation->topViewController()));
}

// What was typed into a form is still there when the resident comes back to it from a page above.
TEST_F(AccountPasswordTest, TypedInputSurvivesAPageAboveTheForm)
{
    using Fields = std::vector<std::shared_ptr<ui::TextField>>;
    // One form per case: how to open it, which text fields to fill, and how to leave it for a page
    // above.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<BaseViewController>()> open;
        std::function<Fields(BaseViewController&)> fields;
        // Leaves the form for a page above it; empty for a page pushed by hand.
        std::function<void(BaseViewController&)> leave;
    };
    // Shared by the registration and reset pages, which both expose the four SMS form fields.
    auto sms = [](BaseViewController& p) {
        auto& form = dynamic_cast<SmsCodeFormViewController&>(p);
        return Fields { form.userAccount(), form.password(), form.confirmPassword(), form.IdCode() };
    };
    const Case cases[] = {
        { "account sign-in, to the registration", [&] { return signIn; },
            [](BaseViewController& p) {
                auto& form = dynamic_cast<PersonalCenterCommonLoginViewController&>(p);
                return Fields { form.UserName(), form.UserPassword() };
            },
            [&](BaseViewController&) { ASSERT_TRUE(harness.tapText("注册")); } },
        { "account sign-in, to the reset", [&] { return signIn; },
            [](BaseViewController& p) {
                auto& form = dynamic_cast<PersonalCenterCommonLoginViewController&>(p);
                return Fields { form.UserName(), form.UserPassword() };
            },
            [&](BaseViewController& p) {
                ASSERT_TRUE(harness.tap(dynamic_cast<PersonalCenterCommonLoginViewController&>(p).findPwdButton()));
            } },
        { "registration", [&] { return push<PersonalCenterRegisterViewController>(); }, sms, {} },
        { "reset", [&] { return push<PersonalCenterFindPwdViewController>(); }, sms, {} },
        { "password change", [&] { return push<PersonalCenterModPwdViewController>(); },
            [](BaseViewController& p) {
                auto& form = dynamic_cast<PersonalCenterModPwdViewController&>(p);
                return Fields { form.oldPwd(), form.password(), form.confirmPassword() };
            },
            {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = c.open();
        window->layoutIfNeeded();
        auto fields = c.fields(*form);
        std::vector<std::string> typed;
        for (size_t i = 0; i < fields.size(); ++i) {
            // Each field gets its own value, so a swap between fields shows; for example i = 0
            // gives "13000138000" and i = 2 gives "13200138000".
            typed.push_back("13" + std::to_string(i) + "00138000");
            // Cleared first because the sign-in fields keep text from the case before.
            fields[i]->setText("");
            // Typing through the harness sends the text along the field's editing path rather than
            // setting it directly.
            ASSERT_TRUE(harness.tap(fields[i]));
            ASSERT_TRUE(harness.type(typed.back()));
        }
        if (c.leave)
            c.leave(*form);
        else
            navigation->pushViewController(std::make_shared<StandInScreen>(), false);
        window->layoutIfNeeded();
        ASSERT_NE(navigation->topViewController(), form);
        auto above = std::dynamic_pointer_cast<BaseViewController>(navigation->topViewController());
        // Goes back by tapping the first subview of the upper page's left bar item; at(0) throws
        // if that item has no subview.
        ASSERT_TRUE(harness.tap(above->viewNavBarLeftItem()->subviews().at(0))) << "the page above has a way back";
        window->layoutIfNeeded();
        ASSERT_EQ(navigation->topViewController(), form);

        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i]->text(), typed[i]) << "field " << i;
        // Brings the sign-in back on top for the next case; when the form is the sign-in itself
        // the stack is already there.
        navigation->popToViewController(signIn.get(), false);
        window->layoutIfNeeded();
    }
}

TEST_F(AccountPasswordTest, SignInSendsAccountAndPasswordWithTheProjectWhenOneIsChosen)
{
    // An empty list signs no one in, so the page stays on top and can be tapped again for the
    // second pass.
    server.script(kLoginPath, items("list", {}));
    // The first pass runs with no projectId in the defaults and the second with "7", so the
    // request should carry projectId only in the second.
    for (std::optional<std::string> project : { std::optional<std::string>(), std::optional<std::string>("7") }) {
        SCOPED_TRACE(project.value_or("no project"));
        if (project)
            defaults().setString("projectId", *project);
        signIn->UserName()->setText(kNumber);
        // A space and an ampersand check that the password reaches the server unchanged.
        signIn->UserPassword()->setText("pa ss&word");
        ASSERT_TRUE(harness.tap(signIn->loginButton()));
        settleRequest(*signIn);
        auto request = server.lastRequestTo(kLoginPath);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        operatorstub::Fields expected { { "userAccount", kNumber }, { "passWord", "pa ss&word" } };
        if (project)
            expected.emplace_back("projectId", *project);
        EXPECT_EQ(request->params, expected) << "the password goes as typed";
    }
}

TEST_F(AccountPasswordTest, SignInReplyDecidesWhoIsSignedIn)
{
    // reply scripts the login path; signedIn, alerts and toast are what the page should leave
    // behind.
    struct Case {
        const char* name;
        std::optional<operatorstub::Reply> reply;
        bool signedIn;
        std::vector<std::string> alerts;
        const char* toast;
    };
    // A user entry whose result is "1"; the cases expect it to sign in u-5.
    const Item good { { "result", "1" }, { "userId", "u-5" }, { "userAccount", kNumber }, { "passWord", "secret" } };
    // "refused after a good one" shows a good entry still signs in even when a later entry in the
    // list raises the refusal alert; an empty list and an HTTP 500 sign no one in without any
    // alert.
    const Case cases[] = {
        { "refused", items("list", { { { "result", "0" } } }), false, { "温馨提示|用户名或密码错误，请重新输入!" },
            "" },
        { "refused after a good one", items("list", { good, { { "result", "3" } } }), true,
            { "温馨提示|用户名或密码错误，请重新输入!" }, "" },
        { "empty", items("list", {}), false, {}, "" },
        { "failed", operatorstub::Reply { 500, "text/plain", "down" }, false, {}, kServiceFailureText },
        { "signed in", items("list", { good }), true, {}, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the last case's sign-in so userLogged below reflects this case only.
        LoginConfig::Instance().clearUserInfo();
        // Whoever was in the list before is replaced by a sign-in, and only by one.
        auto before = std::make_shared<UserModel>();
        // One placeholder user; the checks below expect it replaced by exactly one user on a
        // sign-in and kept otherwise.
        app->userArray().assign(1, before);
        // A successful case pops to the root, so the sign-in is pushed back before the next case.
        if (navigation->topViewController() != signIn)
            navigation->pushViewController(signIn, false);
        server.script(kLoginPath, *c.reply);
        signIn->UserName()->setText(kNumber);
        signIn->UserPassword()->setText("secret");
        // Calls the sign-in action directly rather than tapping the button.
        signIn->toLogin();
        settleRequest(*signIn);

        EXPECT_EQ(alerts(), c.alerts);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(LoginConfig::Instance().userLogged(), c.signedIn);
        ASSERT_EQ(app->userArray().size(), 1u);
        EXPECT_EQ(app->userArray()[0] == before, !c.signedIn);
        if (c.signedIn) {
            // An account sign-in is expected to record login type 0 on both the user and
            // LoginConfig.
            EXPECT_EQ(app->userArray()[0]->loginType(), 0);
            EXPECT_EQ(LoginConfig::Instance().loginType(), 0);
            EXPECT_EQ(LoginConfig::Instance().userID(), "u-5");
            EXPECT_EQ(navigation->viewControllers().size(), 1u) << "popped to the root";
        } else {
            EXPECT_EQ(navigation->topViewController(), signIn);
        }
        // Checked after every case, whether the sign-in succeeded or not.
        EXPECT_FALSE(defaults().string("User_Password_Key")) << "no password kept on the phone";
        // Dismissed so this case's alerts are not counted in the next case's alerts().
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        hideToast();
    }
}

// The SMS code of registration and reset

TEST_F(AccountPasswordTest, CodeGoesThroughTheGatewayWithTheAccountFromSettingsAndNothingLogged)
{
    // Captures log output for the rest of the test; read once the code has been sent.
    apptest::LogCapture log;
    // Pins the clock at the current time, so the count-down below moves only when advanceClock is
    // called.
    foundation::Clock::setNow(foundation::Clock::now());
    auto page = push<PersonalCenterRegisterViewController>();
    auto code = requestCode(*page);
    ASSERT_FALSE(code.empty());

    auto request = server.lastRequestTo(kGatewayPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    operatorstub::Fields expected { { "username", kGatewayAccount }, { "userpwd", kGatewayPassword },
        { "mobiles", kNumber }, { "mobilecount", "1" }, { "content", code } };
    EXPECT_EQ(request->params, expected);
    // The page expects the very code the gateway was asked to send.
    EXPECT_EQ(page->randString().code(), code);
    EXPECT_TRUE(log.contains("发送消息成功"));
    // The gateway account and password must not show up in any captured log line.
    for (auto& line : log.lines()) {
        EXPECT_EQ(line.find(kGatewayAccount), std::string::npos) << line;
        EXPECT_EQ(line.find(kGatewayPassword), std::string::npos) << line;
    }
    EXPECT_EQ(toastText(), "");

    auto button = page->btnIdCode();
    EXPECT_FALSE(button->isEnabled());
    // The button is disabled at once, but the title only changes when the first second has passed.
    EXPECT_EQ(button->title(ui::Normal), "获取验证码") << "the first second keeps the old title";
    // Ticks through the 60 seconds: after 1 second the title reads (59), after 1 + 58 = 59 it
    // reads (1), and at 60 the button is enabled with its first title back.
    harness.advanceClock(1);
    EXPECT_EQ(button->title(ui::Normal), "(59)");
    harness.snapshot("account-register-count-down");
    harness.advanceClock(58);
    EXPECT_EQ(button->title(ui::Normal), "(1)");
    harness.advanceClock(1);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->title(ui::Normal), "获取验证码");
}

TEST_F(AccountPasswordTest, GatewayRefusalShowsItsMessageAndNoCountDownStarts)
{
    struct Case {
        const char* name;
        operatorstub::Reply reply;
        const char* toast;
        const char* log;
    };
    // A refusal with a message shows that message; an empty message, a reply with no sendresult
    // and an HTTP 500 fall back to fixed texts, and the last two also log a send failure.
    const Case cases[] = {
        { "refused", gatewayReply("-2", "余额不足"), "余额不足", nullptr },
        { "refused without a message", gatewayReply("-2", ""), "验证码发送失败", nullptr },
        { "no sendresult", xml("<other>1</other>"), "验证码发送失败", "发送消息失败" },
        { "failed", { 500, "text/plain", "down" }, kServiceFailureText, "发送消息失败" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::LogCapture log;
        hideToast();
        // A fresh reset page each case, so no timer or code carries over from the case before.
        auto page = push<PersonalCenterFindPwdViewController>();
        server.script(kGatewayPath, c.reply);
        auto code = requestCode(*page);
        EXPECT_EQ(toastText(), c.toast);
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log));
        }
        EXPECT_TRUE(page->btnIdCode()->isEnabled());
        // A refused send starts no timer and leaves the button usable for another try.
        EXPECT_FALSE(page->idCodeTimer());
        // requestCode read the code from the request the gateway got, so this compares it with
        // what the page expects even after a refusal.
        EXPECT_EQ(page->randString().code(), code) << "the drawn code stays expected";
        navigation->popViewController(false);
    }
}

TEST_F(AccountPasswordTest, BadNumberSendsNoCode)
{
    auto page = push<PersonalCenterRegisterViewController>();
    // An empty number, a 10-digit number, and 11 characters that start with 9 and end in a letter
    // are all expected to be turned down.
    for (const char* number : { "", "1380013800", "9380013800x" }) {
        SCOPED_TRACE(number);
        hideToast();
        EXPECT_EQ(requestCode(*page, number), "");
        EXPECT_EQ(toastText(), "请输入正确手机号");
        // A turned-down number leaves the page with no code issued.
        EXPECT_FALSE(page->randString().isIssued());
    }
    // None of the three numbers reached the gateway.
    EXPECT_TRUE(server.requestsTo(kGatewayPath).empty());
}

// The phone field of the registration and of the reset stops at a mobile number's 11 digits, typed or pasted, as the
// phone sign-in's does; deleting still works, and the other fields are not held to it.
TEST_F(AccountPasswordTest, ThePhoneFieldTakesElevenDigitsAtMost)
{
    // Both SMS forms are expected to limit the phone field the same way.
    const std::pair<const char*, std::function<std::shared_ptr<SmsCodeFormViewController>()>> pages[] = {
        { "registration", [&] { return push<PersonalCenterRegisterViewController>(); } },
        { "reset", [&] { return push<PersonalCenterFindPwdViewController>(); } },
    };
    for (auto& [name, open] : pages) {
        SCOPED_TRACE(name);
        auto page = open();
        auto phone = page->userAccount();
        ASSERT_TRUE(harness.tap(phone));
        // Sixteen digits are typed and only the first 11 stay.
        ASSERT_TRUE(harness.type("1380013800012345"));
        EXPECT_EQ(phone->text(), "13800138000");
        // An insert that would pass 11 digits is dropped whole, not cut down to fit.
        phone->insertText("12");
        EXPECT_EQ(phone->text(), "13800138000") << "a paste past 11 digits is not taken";
        // One deletion leaves 10 digits; of the two 9s typed next only the first fits, giving
        // "13800138009".
        ASSERT_TRUE(harness.deleteBackward());
        EXPECT_EQ(phone->text(), "1380013800");
        ASSERT_TRUE(harness.type("99"));
        EXPECT_EQ(phone->text(), "13800138009");
        ASSERT_TRUE(harness.tap(page->password()));
        // The password field has no such limit: a longer value is kept whole.
        ASSERT_TRUE(harness.type("password-of-sixteen"));
        EXPECT_EQ(page->password()->text(), "password-of-sixteen");
        navigation->popToViewController(signIn.get(), false);
        window->layoutIfNeeded();
    }
}

TEST_F(AccountPasswordTest, LeavingThePageStopsTheCountDown)
{
    auto page = push<PersonalCenterRegisterViewController>();
    requestCode(*page);
    // A sent code starts the page's timer.
    ASSERT_TRUE(page->idCodeTimer());
    // Popping the page is what stops the timer and enables the button again.
    navigation->popViewController(false);
    EXPECT_FALSE(page->idCodeTimer());
    EXPECT_TRUE(page->btnIdCode()->isEnabled());
    // A new registration page starts with the button enabled and no code issued.
    auto next = push<PersonalCenterRegisterViewController>();
    EXPECT_TRUE(next->btnIdCode()->isEnabled());
    EXPECT_FALSE(next->randString().isIssued());
}

TEST_F(AccountPasswordTest, EditingTheCodeLiftsTheFormAboveTheKeyboard)
{
    auto page = push<PersonalCenterRegisterViewController>();
    auto form = page->formView();
    ASSERT_TRUE(harness.tap(page->IdCode()));
    // Focusing the code field moves the form up by FormLift points.
    EXPECT_EQ(form->frame().y(), -SmsCodeFormViewController::FormLift);
    ASSERT_TRUE(harness.type("12"));
    // Return brings the form back to 0 and ends editing in the code field.
    ASSERT_TRUE(harness.pressReturn());
    EXPECT_EQ(form->frame().y(), 0);
    EXPECT_FALSE(page->IdCode()->isFirstResponder());

    // Moving focus from the code field to the password also drops the form back to 0.
    ASSERT_TRUE(harness.tap(page->IdCode()));
    ASSERT_TRUE(harness.tap(page->password()));
    EXPECT_EQ(form->frame().y(), 0) << "another field ends the lift";
}

// Registration

TEST_F(AccountPasswordTest, RegistrationChecksInOrderBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        bool askCode;
        bool agreed;
        const char* password;
        const char* confirmation;
        // typed is the text entered in the code field at submit.
        const char* typed; // "*" is the code sent
        const char* numberAtSubmit;
        const char* toast;
    };
    // Each case fails one check; passwords that differ are reported before the code is looked at,
    // an unticked box stops the submit with no toast, and a good code typed with a different
    // number than it was sent to is refused.
    const Case cases[] = {
        { "passwords differ, before the code is looked at", false, true, "a1", "a2", "", kNumber,
            "请输入相同的密码和验证码" },
        { "box unticked", true, false, "a1", "a1", "*", kNumber, "" },
        { "no code sent", false, true, "a1", "a1", "123456", kNumber, "请输入正确的验证码" },
        { "wrong code", true, true, "a1", "a1", "x", kNumber, "请输入正确的验证码" },
        { "code for another number", true, true, "a1", "a1", "*", "13900139000", "请输入正确的验证码" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        hideToast();
        auto page = push<PersonalCenterRegisterViewController>();
        // Only cases that need a real code ask the gateway for one.
        std::string code = c.askCode ? requestCode(*page) : "";
        // Clears the toast left by the code request so only the submit's toast is checked.
        hideToast();
        page->checkBox()->setSelected(c.agreed);
        fill(*page, c.numberAtSubmit, c.password, c.confirmation, std::string(c.typed) == "*" ? code : c.typed);
        ASSERT_TRUE(harness.tap(page->registerButton()));
        settle();
        EXPECT_EQ(toastText(), c.toast);
        // A failed check keeps the registration page on top.
        EXPECT_EQ(navigation->topViewController(), page);
        navigation->popViewController(false);
    }
    // No case reached the register path.
    EXPECT_TRUE(server.requestsTo(kRegisterPath).empty());
}

TEST_F(AccountPasswordTest, RegistrationReplyIsReportedUnlessItIsDone)
{
    struct Case {
        operatorstub::Reply reply;
        const char* toast;
        bool popped;
    };
    // "0" shows the page's own failure toast, an HTTP 500 shows the service failure text, and "1"
    // pops back to the sign-in with no toast.
    const Case cases[] = {
        { text("0"), "注册失败，请稍后重试", false },
        { { 500, "text/plain", "down" }, kServiceFailureText, false },
        { text("1"), "", true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.toast);
        hideToast();
        auto page = push<PersonalCenterRegisterViewController>();
        auto code = requestCode(*page);
        server.script(kRegisterPath, c.reply);
        // No rule on passwords: empty ones pass.
        fill(*page, kNumber, "", "", code);
        harness.snapshot("account-register");
        // Calls the register action directly, after the code was checked against what the gateway
        // sent.
        page->registerAccount();
        settleRequest(*page);
        auto request = server.lastRequestTo(kRegisterPath);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        // Only the account and password go out; the code is not part of the register request.
        operatorstub::Fields expected { { "userAccount", kNumber }, { "passWord", "" } };
        EXPECT_EQ(request->params, expected);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(navigation->topViewController() == signIn, c.popped);
        if (!c.popped)
            navigation->popViewController(false);
    }
}

// Password reset

TEST_F(AccountPasswordTest, ResetChecksInOrderBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        bool askCode;
        const char* password;
        const char* confirmation;
        const char* typed;
        const char* numberAtSubmit;
        const char* toast;
    };
    // "no number" also has differing passwords and still gets the number toast, so the number is
    // checked first; "passwords differ" also has a wrong code and gets the password toast, so
    // passwords are checked before the code.
    const Case cases[] = {
        { "no number", true, "a1", "a2", "*", "", "请输入手机号码" },
        { "passwords differ", true, "a1", "a2", "x", kNumber, "请输入相同的密码和验证码" },
        { "no code sent", false, "a1", "a1", "", kNumber, "请输入正确的验证码" },
        { "wrong code", true, "a1", "a1", "0", kNumber, "请输入正确的验证码" },
        { "code for another number", true, "a1", "a1", "*", "13900139000", "请输入正确的验证码" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = push<PersonalCenterFindPwdViewController>();
        std::string code = c.askCode ? requestCode(*page) : "";
        hideToast();
        fill(*page, c.numberAtSubmit, c.password, c.confirmation, std::string(c.typed) == "*" ? code : c.typed);
        ASSERT_TRUE(harness.tap(page->commitButton()));
        settle();
        EXPECT_EQ(toastText(), c.toast);
        navigation->popViewController(false);
    }
    // No case reached the reset path.
    EXPECT_TRUE(server.requestsTo(kResetPath).empty());
}

TEST_F(AccountPasswordTest, ResetReplyIsReportedUnlessItIsDoneAndNoPasswordIsKept)
{
    struct Case {
        operatorstub::Reply reply;
        const char* toast;
        bool popped;
    };
    const Case cases[] = {
        { text("0"), "重置密码失败，请稍后重试", false },
        { { 500, "text/plain", "down" }, kServiceFailureText, false },
        { text("1"), "", true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.toast);
        hideToast();
        auto page = push<PersonalCenterFindPwdViewController>();
        auto code = requestCode(*page);
        server.script(kResetPath, c.reply);
        fill(*page, kNumber, "n3w", "n3w", code);
        harness.snapshot("account-reset");
        // Calls the reset action directly once the form holds a good code.
        page->clickCommit();
        settleRequest(*page);
        auto request = server.lastRequestTo(kResetPath);
        ASSERT_TRUE(request);
        // Only the account and the new password go out; neither the code nor the confirmation is
        // sent.
        operatorstub::Fields expected { { "userAccount", kNumber }, { "newPassWord", "n3w" } };
        EXPECT_EQ(request->params, expected);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(navigation->topViewController() == signIn, c.popped);
        // No reset outcome leaves a password stored in the defaults.
        EXPECT_FALSE(defaults().string("User_Password_Key"));
        if (!c.popped)
            navigation->popViewController(false);
    }
}

// Password change

TEST_F(AccountPasswordTest, ChangeNeedsAllThreeFieldsAndMatchingNewPasswords)
{
    auto page = push<PersonalCenterModPwdViewController>();
    struct Case {
        const char* old;
        const char* fresh;
        const char* confirmation;
    };
    // Old password missing, new and confirmation missing, confirmation missing, and confirmation
    // different: each is expected to raise the same alert.
    for (auto& c : { Case { "", "n", "n" }, Case { "o", "", "" }, Case { "o", "n", "" }, Case { "o", "n", "m" } }) {
        SCOPED_TRACE(std::string(c.old) + "/" + c.fresh + "/" + c.confirmation);
        page->oldPwd()->setText(c.old);
        page->password()->setText(c.fresh);
        page->confirmPassword()->setText(c.confirmation);
        ASSERT_TRUE(harness.tap(page->commitButton()));
        settle();
        EXPECT_EQ(alerts(), std::vector<std::string> { "温馨提示|请填写完整信息并且保证新密码和确认密码一致" });
        // Closes the alert so the next case starts with none showing.
        ASSERT_TRUE(harness.pressAlertButton("确定"));
    }
    // None of the four cases reached the edit path.
    EXPECT_TRUE(server.requestsTo(kEditPath).empty());
}

TEST_F(AccountPasswordTest, ChangeReplyIsReportedUnlessItIsDoneAndNoPasswordIsKept)
{
    // A signed-in user is saved first, since the change page has no account field yet its request
    // carries userAccount.
    LoginConfig::Instance().saveUserInfo({ { "userId", "u-5" }, { "userAccount", kNumber } }, 0);
    struct Case {
        operatorstub::Reply reply;
        const char* toast;
        bool popped;
    };
    const Case cases[] = {
        { text("0"), "修改密码失败，请确认原密码是否正确", false },
        { { 500, "text/plain", "down" }, kServiceFailureText, false },
        { text("1"), "", true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.toast);
        hideToast();
        auto page = push<PersonalCenterModPwdViewController>();
        server.script(kEditPath, c.reply);
        page->oldPwd()->setText("old");
        page->password()->setText("n3w");
        page->confirmPassword()->setText("n3w");
        harness.snapshot("account-change-password");
        // Calls the change action directly with all three fields filled and matching.
        page->clickCommit();
        settleRequest(*page);
        auto request = server.lastRequestTo(kEditPath);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        // The account comes from the saved sign-in, the two passwords from the page's fields.
        operatorstub::Fields expected { { "userAccount", kNumber }, { "oldPassWord", "old" },
            { "newPassWord", "n3w" } };
        EXPECT_EQ(request->params, expected);
        EXPECT_EQ(toastText(), c.toast);
        // Only a reply of "1" pops back to the sign-in page; the failures leave the change page on
        // top to be popped here.
        EXPECT_EQ(navigation->topViewController() == signIn, c.popped);
        EXPECT_FALSE(defaults().string("User_Password_Key"));
        if (!c.popped)
            navigation->popViewController(false);
    }
}

}
