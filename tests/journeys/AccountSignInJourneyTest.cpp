/*
 * Runs sign-in, registration, password reset and password change end to end through the real pages
 * against a stubbed sign-in service, with nobody signed in at launch. openSignIn launches the app
 * once and pushes a fresh sign-in page on the root navigation. signIn types into it and returns
 * the alert's message, pressing 确定 so the next attempt starts clean. fillCodeForm takes a code
 * from the stub SMS gateway and types back the text it recorded. The last test holds the service's
 * hash gate for the address to show every hashing path reporting a server failure.
 */
#include "account/signin/PersonalCenterCommonLoginViewController.h"
#include "account/signin/PersonalCenterFindPwdViewController.h"
#include "account/signin/PersonalCenterModPwdViewController.h"
#include "account/signin/PersonalCenterRegisterViewController.h"
#include "app/RequestFailure.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "server/SignInService.h"
#include "tests/journeys/StandInJourney.h"

#include <gtest/gtest.h>

namespace {

// Nobody signed in, the account sign-in page over the sign-in root, against the demo operator: only a resident's
// own password signs in, and registration and reset set the password that does.
class AccountSignInJourney : public journeytest::StandInJourney {
protected:
    // Passwords set here take few rounds; the demo residents' keep theirs.
    void prepareServices() override { services.module<operatorstub::SignInService>().setHashIterations(1000); }

    std::shared_ptr<PersonalCenterCommonLoginViewController> openSignIn()
    {
        // Launches only on the first call; later calls reuse the running app and push a new page
        // over the current root.
        if (!app)
            launch();
        navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
        EXPECT_TRUE(navigation);
        // A root that is not a navigation controller fails the expectation and returns null, which
        // callers stop on with ASSERT_TRUE.
        if (!navigation)
            return nullptr;
        auto page = std::make_shared<PersonalCenterCommonLoginViewController>();
        navigation->pushViewController(page, false);
        settle();
        return page;
    }

    // Types the account and the password and taps 登录; gives the message of the alert it showed, if any.
    std::string signIn(
        PersonalCenterCommonLoginViewController& page, const std::string& account, const std::string& password)
    {
        // Both fields are emptied first so each attempt types into blank fields, not after a
        // previous attempt's text.
        page.UserName()->setText("");
        page.UserPassword()->setText("");
        EXPECT_TRUE(harness.tap(page.UserName()));
        EXPECT_TRUE(harness.type(account));
        EXPECT_TRUE(harness.tap(page.UserPassword()));
        EXPECT_TRUE(harness.type(password));
        EXPECT_TRUE(harness.tap(page.loginButton()));
        settle();
        // The newest visible alert is the one this tap raised. No alert returns an empty string,
        // which the tests read as success.
        auto alerts = ui::AlertView::visibleAlerts();
        if (alerts.empty())
            return "";
        auto message = alerts.back()->message();
        // Dismissing the alert keeps the next attempt from reading a stale message.
        EXPECT_TRUE(harness.pressAlertButton("确定"));
        settle();
        return message;
    }

    // Fills a registration or reset form for the phone, with the code the gateway took for it.
    void fillCodeForm(SmsCodeFormViewController& form, const std::string& phone, const std::string& password)
    {
        auto& gateway = services.module<operatorstub::SmsGatewayService>();
        // The count before the tap lets the check confirm that exactly one new code went out for
        // this form.
        auto before = gateway.sent().size();
        EXPECT_TRUE(harness.tap(form.userAccount()));
        EXPECT_TRUE(harness.type(phone));
        EXPECT_TRUE(harness.tap(form.btnIdCode()));
        settle();
        auto sent = gateway.sent();
        ASSERT_EQ(sent.size(), before + 1) << "the gateway took the code";
        EXPECT_EQ(sent.back().mobile, phone);
        EXPECT_TRUE(harness.tap(form.password()));
        EXPECT_TRUE(harness.type(password));
        EXPECT_TRUE(harness.tap(form.confirmPassword()));
        EXPECT_TRUE(harness.type(password));
        EXPECT_TRUE(harness.tap(form.IdCode()));
        // The whole recorded message text is typed as the code.
        EXPECT_TRUE(harness.type(sent.back().text));
    }

    // Nobody counts as signed in only when both the login record and the app's user list show
    // nobody.
    bool nobodySignedIn() const { return !LoginConfig::Instance().userLogged() && app->userArray().empty(); }

    std::shared_ptr<ui::NavigationController> navigation;
};

constexpr const char* kRefused = "用户名或密码错误，请重新输入!";

TEST_F(AccountSignInJourney, AWrongPasswordSignsNobodyIn)
{
    auto page = openSignIn();
    ASSERT_TRUE(page);
    struct Case {
        const char* account;
        const char* password;
    };
    // The cases are a wrong password, a wrong password on another account, another resident's
    // password, the right password with a trailing space, and the right password on another
    // number. Each must give the same refusal.
    const Case cases[] = {
        { "13800138000", "x" },
        { "15802469357", "wrongpass" },
        { "13800138000", "tiyan2026" }, // another resident's
        { "13800138000", "lilei2026 " },
        { "13700000000", "lilei2026" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(std::string(each.account) + " " + each.password);
        EXPECT_EQ(signIn(*page, each.account, each.password), kRefused);
        EXPECT_TRUE(nobodySignedIn());
        EXPECT_EQ(navigation->topViewController(), page) << "the page stays";
    }

    // The correct password then signs in as user 1001 with login type 0 and pops the page.
    EXPECT_EQ(signIn(*page, "13800138000", "lilei2026"), "");
    auto& record = LoginConfig::Instance();
    EXPECT_TRUE(record.userLogged());
    EXPECT_EQ(record.userID(), "1001");
    EXPECT_EQ(record.loginType(), 0);
    EXPECT_NE(navigation->topViewController(), page) << "popped to the root";
}

TEST_F(AccountSignInJourney, RegistrationAndResetSetThePasswordThatSignsIn)
{
    auto page = openSignIn();
    ASSERT_TRUE(page);
    ASSERT_TRUE(harness.tapText("注册"));
    settle();
    auto registration
        = std::dynamic_pointer_cast<PersonalCenterRegisterViewController>(navigation->topViewController());
    ASSERT_TRUE(registration);
    const std::string phone = "13955556666";
    // Registration needs the SMS code, so fillCodeForm runs that round trip before the register
    // tap.
    fillCodeForm(*registration, phone, "journey-pass");
    ASSERT_TRUE(harness.tap(registration->registerButton()));
    settle();
    ASSERT_EQ(navigation->topViewController(), page) << "registered: back to the sign-in";
    auto resident = services.module<operatorstub::SignInService>().resident(phone);
    ASSERT_TRUE(resident) << "a new resident";

    // A password one character short is refused and leaves nobody signed in.
    EXPECT_EQ(signIn(*page, phone, "journey-pas"), kRefused);
    EXPECT_TRUE(nobodySignedIn());
    EXPECT_EQ(signIn(*page, phone, "journey-pass"), "");
    EXPECT_EQ(LoginConfig::Instance().userID(), resident->at("userId"));

    // The demo resident's password reset: the old one no longer signs in, the new one does.
    page = openSignIn();
    ASSERT_TRUE(page);
    ASSERT_TRUE(harness.tap(page->findPwdButton()));
    settle();
    auto reset = std::dynamic_pointer_cast<PersonalCenterFindPwdViewController>(navigation->topViewController());
    ASSERT_TRUE(reset);
    fillCodeForm(*reset, "13800138000", "reset-pass");
    ASSERT_TRUE(harness.tap(reset->commitButton()));
    settle();
    ASSERT_EQ(navigation->topViewController(), page) << "reset: back to the sign-in";
    EXPECT_EQ(signIn(*page, "13800138000", "lilei2026"), kRefused);
    // A refusal does not sign the newly registered resident out.
    EXPECT_EQ(LoginConfig::Instance().userID(), resident->at("userId")) << "a refusal leaves the resident signed in";
    EXPECT_EQ(signIn(*page, "13800138000", "reset-pass"), "");
    EXPECT_EQ(LoginConfig::Instance().userID(), "1001");
}

// While the resident's address has had its share of the hashing (a flood of wrong sign-ins from the same address
// holds it), every road that hashes a password is told the server failed, never that the password was wrong, and
// changes nothing; once the address has its turns again the same password signs in and changes.
TEST_F(AccountSignInJourney, AnAddressPastItsShareOfTheHashingIsToldTheServerFailed)
{
    auto page = openSignIn();
    ASSERT_TRUE(page);
    auto& gate = services.module<operatorstub::SignInService>().hashGate();
    // One turn for the address and no place to wait: the test holds the turn.
    gate.setLimits({ 4, 1, 0 });
    // Entering from the address the app's requests come from takes the only turn, and the handle
    // keeps it until reset.
    auto held = gate.enter("127.0.0.1");
    ASSERT_TRUE(held);
    // Reads and then clears the toast, so each check sees only the failure it caused.
    auto failed = [&] {
        auto said = toastText();
        AppToast::shareInstance()->removeFromSuperview();
        return said;
    };

    // With the turn held, there is no wrong-password alert, only the failure toast, and nobody
    // signs in.
    EXPECT_EQ(signIn(*page, "13800138000", "lilei2026"), "") << "no alert of a wrong password";
    EXPECT_EQ(failed(), kServiceFailureText);
    EXPECT_TRUE(nobodySignedIn());
    EXPECT_EQ(navigation->topViewController(), page) << "the page stays";

    struct Form {
        const char* what;
        std::function<std::shared_ptr<SmsCodeFormViewController>()> open;
        std::function<std::shared_ptr<ui::Button>(SmsCodeFormViewController&)> send;
        const char* phone;
    };
    // Both forms hash a new password: registration for a fresh number, reset for the demo
    // resident's.
    const Form forms[] = {
        { "registration",
            [&] {
                EXPECT_TRUE(harness.tapText("注册"));
                settle();
                return std::dynamic_pointer_cast<PersonalCenterRegisterViewController>(navigation->topViewController());
            },
            [](SmsCodeFormViewController& form) {
                return dynamic_cast<PersonalCenterRegisterViewController&>(form).registerButton();
            },
            "13955557777" },
        { "reset",
            [&] {
                EXPECT_TRUE(harness.tap(page->findPwdButton()));
                settle();
                return std::dynamic_pointer_cast<PersonalCenterFindPwdViewController>(navigation->topViewController());
            },
            [](SmsCodeFormViewController& form) {
                return dynamic_cast<PersonalCenterFindPwdViewController&>(form).commitButton();
            },
            "13800138000" },
    };
    for (auto& each : forms) {
        SCOPED_TRACE(each.what);
        auto form = each.open();
        ASSERT_TRUE(form);
        fillCodeForm(*form, each.phone, "flooded-pass");
        AppToast::shareInstance()->removeFromSuperview();
        ASSERT_TRUE(harness.tap(each.send(*form)));
        settle();
        EXPECT_EQ(failed(), kServiceFailureText);
        // A failed send leaves the form on top to be sent again. Popping returns to the sign-in
        // page for the next form.
        EXPECT_EQ(navigation->topViewController(), form) << "the form stays to be sent again";
        navigation->popViewController(false);
        settle();
    }
    EXPECT_FALSE(services.module<operatorstub::SignInService>().resident("13955557777")) << "nobody registered";

    // Releasing the handle frees the turn, so the unchanged password signs in.
    held.reset();
    EXPECT_EQ(signIn(*page, "13800138000", "lilei2026"), "") << "the password kept signs in";
    EXPECT_EQ(LoginConfig::Instance().userID(), "1001");

    // The signed-in resident's change of password, while the address's turn is held again.
    navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(navigation);
    auto change = std::make_shared<PersonalCenterModPwdViewController>();
    navigation->pushViewController(change, false);
    settle();
    // The fields are set directly rather than typed. The turn is held again only after they are
    // filled, just before the commit tap.
    change->oldPwd()->setText("lilei2026");
    change->password()->setText("changed-pass");
    change->confirmPassword()->setText("changed-pass");
    auto heldAgain = gate.enter("127.0.0.1");
    ASSERT_TRUE(heldAgain);
    AppToast::shareInstance()->removeFromSuperview();
    ASSERT_TRUE(harness.tap(change->commitButton()));
    settle();
    EXPECT_EQ(failed(), kServiceFailureText) << "not that the old password is wrong";
    EXPECT_EQ(navigation->topViewController(), change);
    heldAgain.reset();
    // After release, the same commit tap changes the password and the page leaves the top.
    ASSERT_TRUE(harness.tap(change->commitButton()));
    settle();
    EXPECT_NE(navigation->topViewController(), change) << "changed in the address's turn";
}

}
