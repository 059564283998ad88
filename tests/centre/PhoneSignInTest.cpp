#include "account/pickers/QCPChooseCityController.h"
#include "account/signin/ProtocoViewController.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/UserAgent.h"
#include "app/UserModel.h"
#include "centre/PersonalCenterViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/web/WebView.h"
#include "tests/centre/PersonalCenterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using apptest::xmlList;
using apptest::xmlString;

constexpr const char* kSendPath = "kvtapp/rest/goodsModuleInfo/saveMessageCartOrder";
constexpr const char* kSignInPath = "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid";
constexpr const char* kProbePath = "kvtapp/rest/crmServiceInfo/isPhoneFirstLogin";
constexpr const char* kTestPhone = "15802469357";
constexpr const char* kTestCode = "240917";
constexpr const char* kPhone = "13800138000";

// The one reply item the sign-in path returns; tests copy it with another result value.
const Record kResident { { "result", "0" }, { "userId", "1001" }, { "userName", "李雷" },
    { "userAccount", "13800138000" }, { "filePath", "avatar/1001.png" } };

class PhoneSignInTest : public apptest::PersonalCenterFixture {
protected:
    void SetUp() override
    {
        PersonalCenterFixture::SetUp();
        server.script(kSendPath, xmlString("1"));
        // "0" is the default answer; the probe test scripts "1".
        server.script(kProbePath, xmlString("0"));
        server.script(kSignInPath, xmlList("list", { kResident }));
        // What the screens shown after a sign-in ask for, answered quietly.
        server.script("kvtapp/rest/crmServiceInfo/crmBuildLocation", xmlList("buildingLocation", {}));
        server.script("kvtapp/rest/crmServiceInfo/getBuildLocation", xmlList("buildingLocation", {}));
        server.script("kvtapp/rest/projectInfo/sortProjectList", xmlList("list", {}));
        // Whole seconds, so that the count-down's titles fall on exact instants.
        foundation::Clock::setNow(std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
        // No user is signed in yet, so the page comes up with the sign-in form.
        showPage();
    }

    // Sets both fields directly, without focus or typing.
    void enter(const std::string& phone, const std::string& code)
    {
        page->loginUserName()->setText(phone);
        page->code()->setText(code);
    }

    // Asks for a code for the number and waits for the answer; returns the code the SMS carried.
    std::string requestCode(const std::string& phone)
    {
        page->loginUserName()->setText(phone);
        EXPECT_TRUE(harness.tap(page->btnIdCode()));
        settle();
        auto sent = server.lastRequestTo(kSendPath);
        // Gives the content of the latest send request, or an empty string if none was ever sent.
        return sent ? sent->param("content").value_or("") : "";
    }

    void signOut()
    {
        // A presented screen, such as the project picker, is dismissed before the user list and
        // record are cleared, so the next case starts signed out.
        if (page->presentedViewController())
            page->dismissViewController(false);
        settle();
        app->userArray().clear();
        LoginConfig::Instance().clearUserInfo();
    }

    size_t signInRequests() const { return server.requestsTo(kSignInPath).size(); }
};

TEST_F(PhoneSignInTest, PageLoadsSignedOutWithTheAgreementTickedAndTheTestAccountFilledIn)
{
    EXPECT_TRUE(page->loginView()->superview());
    EXPECT_FALSE(page->userInfoView()->superview());
    EXPECT_EQ(page->navigationItem().title, "登录");
    EXPECT_EQ(page->title(), "我");
    // The agreement box starts ticked, and each tap toggles it.
    EXPECT_TRUE(page->checkBox()->isSelected());
    EXPECT_EQ(page->loginUserName()->text(), kTestPhone) << "the demo signs in with one tap";
    EXPECT_EQ(page->code()->text(), kTestCode);
    EXPECT_TRUE(harness.findByText(kTestPhone, { .root = page->loginView().get() }));
    EXPECT_EQ(page->randString().code(), kTestCode);
    EXPECT_EQ(page->randString().phone(), kTestPhone);
    EXPECT_EQ(page->btnIdCode()->currentTitle(), "获取验证码");
    EXPECT_EQ(page->loginView()->frame(), ui::Rect(0, 0, 375, 667 - 49 - 64));
    harness.snapshot("phone-sign-in");

    ASSERT_TRUE(harness.tap(page->checkBox()));
    EXPECT_FALSE(page->checkBox()->isSelected());
    ASSERT_TRUE(harness.tap(page->checkBox()));
    EXPECT_TRUE(page->checkBox()->isSelected());
}

TEST_F(PhoneSignInTest, CodeIsSentOnlyForAValidNumber)
{
    // An empty string, ten digits, a leading 2, a letter and twelve digits are each refused with
    // the same toast.
    for (auto* number : { "", "1380013800", "23800138000", "1380013800a", "138001380001" }) {
        SCOPED_TRACE(number);
        requestCode(number);
        EXPECT_EQ(toastText(), "请输入正确手机号");
    }
    EXPECT_TRUE(server.requestsTo(kSendPath).empty());
    // A refused number leaves the expected code at the test account's one.
    EXPECT_EQ(page->randString().code(), kTestCode) << "a refused number draws nothing";
}

TEST_F(PhoneSignInTest, SentCodeIsDrawnSecurelyAndCountsDownOnTheButton)
{
    auto content = requestCode(kPhone);
    auto sent = server.lastRequestTo(kSendPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    // Names are listed in the order they were sent.
    EXPECT_EQ(apptest::paramNames(*sent), (std::vector<std::string> { "mobiles", "content", "type" }));
    EXPECT_EQ(sent->param("mobiles"), kPhone);
    EXPECT_EQ(sent->param("type"), "1");
    EXPECT_EQ(content, page->randString().code()) << "the SMS carries the expected code and nothing else";
    EXPECT_EQ(page->randString().phone(), kPhone);
    // Six characters, all of them digits.
    EXPECT_EQ(content.size(), 6u) << "six digits, a leading 0 kept";
    EXPECT_TRUE(std::all_of(content.begin(), content.end(), [](char c) { return c >= '0' && c <= '9'; }));

    EXPECT_EQ(toastText(), "验证码已发送");
    EXPECT_FALSE(page->btnIdCode()->isEnabled());
    // One second in, the title shows 59. After 58 more it shows 1, and the button stays disabled.
    // At 60 seconds the button is re-enabled, the title reverts and the timer is gone.
    harness.advanceClock(1);
    EXPECT_EQ(page->btnIdCode()->title(ui::Normal), "(59)");
    harness.advanceClock(58);
    EXPECT_EQ(page->btnIdCode()->title(ui::Normal), "(1)");
    EXPECT_FALSE(page->btnIdCode()->isEnabled());
    harness.advanceClock(1);
    EXPECT_TRUE(page->btnIdCode()->isEnabled()) << "more than 59 seconds have passed";
    EXPECT_EQ(page->btnIdCode()->title(ui::Normal), "获取验证码");
    EXPECT_FALSE(page->idCodeTimer());
}

TEST_F(PhoneSignInTest, TwoDrawsInOneSecondDiffer)
{
    // The draws come from the secure random source, not a generator seeded with the time, so codes
    // asked for within the same second are not the same (a repeat happens once in a million).
    std::vector<std::string> codes;
    for (int i = 0; i < 3; ++i)
        codes.push_back(PersonalCenterViewController::getRandom());
    // Fails only when all three draws are equal.
    EXPECT_FALSE(codes[0] == codes[1] && codes[1] == codes[2]);
}

TEST_F(PhoneSignInTest, RefusedOrFailedSendLeavesTheButtonEnabled)
{
    struct Case {
        const char* name;
        operatorstub::Reply reply;
        const char* toast;
    };
    const Case cases[] = {
        { "refused", xmlString("0"), "验证码发送失败" },
        // A reply that is no XML document is no answer, not a refusal: the exchange failed.
        { "not XML", { .body = "busy" }, kServiceFailureText },
        { "server error", { .status = 500, .body = "oops" }, kServiceFailureText },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.script(kSendPath, c.reply);
        requestCode(kPhone);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_TRUE(page->btnIdCode()->isEnabled());
        EXPECT_FALSE(page->idCodeTimer());
        // The expected code and its number are replaced when the send starts, so they stay set
        // even when the reply fails.
        EXPECT_EQ(page->randString().phone(), kPhone) << "the code was replaced before the reply";
    }
}

TEST_F(PhoneSignInTest, TestAccountGetsItsFixedCodeSentAndSignsIn)
{
    // The test number also gets an SMS, carrying its fixed code.
    EXPECT_EQ(requestCode(kTestPhone), kTestCode);
    EXPECT_EQ(page->randString().code(), kTestCode);
    page->code()->setText(kTestCode);
    page->LoginBtnClick();
    settle();
    EXPECT_EQ(signInRequests(), 1u);
    EXPECT_EQ(server.lastRequestTo(kSignInPath)->param("openid"), kTestPhone);
}

TEST_F(PhoneSignInTest, SignInChecksComeBeforeAnyRequest)
{
    enter(kTestPhone, kTestCode);
    // Unticking the box makes it the first check: an alert, before anything about the code.
    page->checkBoxClick();
    page->LoginBtnClick();
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u) << "the agreement box is not ticked";
    EXPECT_EQ(alerts[0]->title(), "温馨提醒");
    EXPECT_EQ(alerts[0]->message(), "请同意用户使用协议");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    // Ticks the box again, so the following cases reach the code checks.
    page->checkBoxClick();

    struct Case {
        const char* name;
        std::string phone;
        std::string code;
        const char* toast;
    };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        enter(c.phone, c.code);
        page->LoginBtnClick();
        EXPECT_EQ(toastText(), c.toast);
    };
    const Case beforeSending[] = {
        { "empty code", kTestPhone, "", "验证码不能为空" },
        { "wrong code", kTestPhone, "240918", "请输入正确的验证码" },
        // The fixed code proves only the test number, also before any code was asked for.
        { "test code with another number", kPhone, kTestCode, "请输入正确的验证码" },
    };
    for (auto& c : beforeSending)
        check(c);

    auto sentCode = requestCode(kPhone);
    const Case afterSending[] = {
        { "code with a leading zero added", kPhone, "0" + sentCode, "请输入正确的验证码" },
        { "test number with the code sent to another", kTestPhone, sentCode, "请输入正确的验证码" },
        // A code proves the number it was sent to: changing the number asks for a new code.
        { "number changed after sending", "13900139000", sentCode, "请输入正确的验证码" },
    };
    for (auto& c : afterSending)
        check(c);
    settle();
    // None of the refused attempts sent a sign-in or a probe request.
    EXPECT_EQ(signInRequests(), 0u);
    EXPECT_TRUE(server.requestsTo(kProbePath).empty());

    // Only the sent code with the number it was sent to passes.
    enter(kPhone, sentCode);
    page->LoginBtnClick();
    settle();
    EXPECT_EQ(signInRequests(), 1u) << "the code signs in the number it was sent to";
}

TEST_F(PhoneSignInTest, TestAccountComesFromTheSettings)
{
    auto& settings = foundation::Settings::shared();
    settings.set("test_account_phone", "13700137000");
    settings.set("test_account_code", "135790");
    // A new page reads the settings, so the test account is now 13700137000 with code 135790.
    showPage();
    EXPECT_EQ(page->randString().phone(), "13700137000");

    enter(kTestPhone, kTestCode);
    page->LoginBtnClick();
    EXPECT_EQ(toastText(), "请输入正确的验证码") << "the default account is gone";
    enter("13700137000", "135790");
    page->LoginBtnClick();
    settle();
    EXPECT_EQ(signInRequests(), 1u);

    signOut();
    settings.set("test_account_phone", "");
    // A page shown after the phone setting was emptied has no test account.
    showPage();
    EXPECT_FALSE(page->randString().isIssued()) << "an empty setting turns the test account off";
    EXPECT_EQ(page->loginUserName()->text(), "") << "and nothing is filled in";
    EXPECT_EQ(page->code()->text(), "");
    enter(kTestPhone, kTestCode);
    page->LoginBtnClick();
    EXPECT_EQ(toastText(), "请输入正确的验证码");
    auto drawn = requestCode(kTestPhone);
    EXPECT_EQ(drawn, page->randString().code()) << "the number gets a drawn code like any other";
    EXPECT_EQ(page->randString().phone(), kTestPhone);
}

TEST_F(PhoneSignInTest, FirstSignInProbeDoesNotSignInASecondTime)
{
    // Even when the probe answers "1", the flow sends one sign-in request and ends with one user.
    server.script(kProbePath, xmlString("1"));
    enter(kTestPhone, kTestCode);
    page->LoginBtnClick();
    settle();
    auto probes = server.requestsTo(kProbePath);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].method, "POST");
    EXPECT_EQ(apptest::paramNames(probes[0]), std::vector<std::string> { "phoneNum" });
    EXPECT_EQ(probes[0].param("phoneNum"), kTestPhone);
    EXPECT_EQ(signInRequests(), 1u);
    EXPECT_EQ(app->userArray().size(), 1u);
}

TEST_F(PhoneSignInTest, SignInReplyCases)
{
    struct Case {
        const char* name;
        RecordList items;
        const char* toast;
        size_t users;
        bool presented;
    };
    auto with = [](Record item, const char* result) {
        // Copies the resident and overwrites only its result field.
        item["result"] = result;
        return item;
    };
    // For example, a good item followed by a disabled one leaves one user and the page presented,
    // yet shows the disabled toast.
    const Case cases[] = {
        { "disabled account", { with(kResident, "2") }, "账号已被禁用", 0, false },
        { "newly registered", { with(kResident, "1") }, "注册并登陆", 1, true },
        { "other result", { with(kResident, "0") }, "", 1, true },
        { "no result at all", { Record { { "userId", "1001" } } }, "", 1, true },
        { "empty list", {}, "", 0, false },
        { "good item, then a disabled one", { with(kResident, "0"), with(kResident, "2") }, "账号已被禁用", 1, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        showPage();
        // A stale user, which the reply's handling drops first.
        app->userArray().push_back(std::make_shared<UserModel>());
        // Removes any toast left from the previous case, so the check below sees only this case's
        // toast.
        AppToast::shareInstance()->removeFromSuperview();
        server.script(kSignInPath, xmlList("list", c.items));
        enter(kTestPhone, kTestCode);
        page->LoginBtnClick();
        settle();

        EXPECT_EQ(toastText(), c.toast);
        // For the disabled case, 0 users means the stale user was dropped and none was added.
        EXPECT_EQ(app->userArray().size(), c.users) << "the list is emptied first";
        EXPECT_EQ(LoginConfig::Instance().userLogged(), c.users > 0);
        EXPECT_EQ(page->presentedViewController() != nullptr, c.presented);
        signOut();
    }
}

TEST_F(PhoneSignInTest, SignInWithAProjectStoresTheUserAndMakesTheTabShellTheRoot)
{
    // A stored project makes the sign-in send projectId and go straight to the tab shell.
    defaults().setString("projectId", "7");
    // The agent of whoever was signed in before.
    web::WebView::setUserAgent(UserAgent::agentFor(web::WebView::platformUserAgent(), "999", "7"));
    enter(kTestPhone, kTestCode);
    ASSERT_TRUE(harness.tap(page->loginButton()));
    settle();

    auto request = server.lastRequestTo(kSignInPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(apptest::paramNames(*request), (std::vector<std::string> { "openid", "type", "projectId" }));
    EXPECT_EQ(request->param("openid"), kTestPhone);
    EXPECT_EQ(request->param("type"), "2");
    EXPECT_EQ(request->param("projectId"), "7");

    auto& record = LoginConfig::Instance();
    EXPECT_TRUE(record.userLogged());
    EXPECT_EQ(record.userID(), "1001");
    EXPECT_EQ(record.userName(), "李雷");
    EXPECT_EQ(record.loginType(), 2);
    EXPECT_EQ(record.userIcon(), "avatar/1001.png");
    ASSERT_EQ(app->userArray().size(), 1u);
    EXPECT_EQ(app->userArray()[0]->userId(), "1001");
    EXPECT_EQ(app->userArray()[0]->loginType(), 2);
    // The shell is the root, so a push message finds it; nothing is left presented over it.
    EXPECT_TRUE(std::dynamic_pointer_cast<MainViewController>(window->rootViewController()));
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_TRUE(window->presentedStack().empty());
    EXPECT_NE(web::WebView::userAgent().find(std::string(UserAgent::marker) + "(1001,7)"), std::string::npos)
        << web::WebView::userAgent();
}

TEST_F(PhoneSignInTest, SignInWithoutAProjectPresentsTheProjectPicker)
{
    enter(kTestPhone, kTestCode);
    page->LoginBtnClick();
    settle();

    // With no stored project, projectId is left out of the request.
    EXPECT_EQ(apptest::paramNames(*server.lastRequestTo(kSignInPath)), (std::vector<std::string> { "openid", "type" }));
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(page->presentedViewController());
    ASSERT_TRUE(stack);
    auto picker = std::dynamic_pointer_cast<QCPChooseCityController>(stack->viewControllers().front());
    ASSERT_TRUE(picker);
    // Both flags are set on the picker that the sign-in presents inside a navigation stack.
    EXPECT_TRUE(picker->isRootVC());
    EXPECT_TRUE(picker->isSaveData());
}

TEST_F(PhoneSignInTest, FailedSignInRequestsShowTheNetworkToast)
{
    server.script(kSignInPath, { .status = 500, .body = "down" });
    enter(kTestPhone, kTestCode);
    page->LoginBtnClick();
    settle();
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_TRUE(app->userArray().empty());
    // After a failed request, no user is stored and the record is not marked as logged in.
    EXPECT_FALSE(LoginConfig::Instance().userLogged());
}

TEST_F(PhoneSignInTest, ReadingTheAgreementKeepsWhatWasTypedAndTheCodeButEndsTheCountDown)
{
    auto sentCode = requestCode(kPhone);
    page->code()->setText("");
    ASSERT_TRUE(harness.tap(page->code()));
    ASSERT_TRUE(harness.type(sentCode));
    // Three seconds in, the count-down is still running.
    harness.advanceClock(3);
    ASSERT_FALSE(page->btnIdCode()->isEnabled());

    ASSERT_TRUE(harness.tap(page->protocolButton()));
    ASSERT_TRUE(std::dynamic_pointer_cast<ProtocoViewController>(navigation->topViewController()));
    EXPECT_FALSE(page->idCodeTimer()) << "leaving the page ends the count-down";
    auto agreement = std::dynamic_pointer_cast<BaseViewController>(navigation->topViewController());
    // The back control is the first subview of the agreement page's left navigation item.
    ASSERT_TRUE(harness.tap(agreement->viewNavBarLeftItem()->subviews().at(0)));
    window->layoutIfNeeded();
    ASSERT_EQ(navigation->topViewController(), page);

    // On return, the button is enabled with its original title, while both fields and the expected
    // code are kept.
    EXPECT_TRUE(page->btnIdCode()->isEnabled());
    EXPECT_EQ(page->btnIdCode()->currentTitle(), "获取验证码");
    EXPECT_EQ(page->loginUserName()->text(), kPhone) << "typed input survives the agreement page";
    EXPECT_EQ(page->code()->text(), sentCode);
    EXPECT_TRUE(harness.findByText(kPhone, { .root = page->loginView().get() }));
    ASSERT_TRUE(harness.tap(page->loginButton()));
    settle();
    EXPECT_EQ(signInRequests(), 1u) << "the code sent before is still the expected one";
    EXPECT_EQ(server.lastRequestTo(kSignInPath)->param("openid"), kPhone);
}

TEST_F(PhoneSignInTest, TestAccountSignsInWhateverCodeWasSentToAnotherNumber)
{
    auto sentCode = requestCode(kPhone);
    // The drawn code must differ from the fixed one, or the cross checks below would prove
    // nothing.
    ASSERT_NE(sentCode, kTestCode);
    ASSERT_EQ(page->randString().phone(), kPhone);

    enter(kTestPhone, sentCode);
    page->LoginBtnClick();
    EXPECT_EQ(toastText(), "请输入正确的验证码") << "the other number's code proves nothing for the test number";
    enter(kPhone, kTestCode);
    page->LoginBtnClick();
    EXPECT_EQ(toastText(), "请输入正确的验证码") << "the test code proves only the test number";
    settle();
    EXPECT_EQ(signInRequests(), 0u);

    enter(kTestPhone, kTestCode);
    page->LoginBtnClick();
    settle();
    ASSERT_EQ(signInRequests(), 1u);
    EXPECT_EQ(server.lastRequestTo(kSignInPath)->param("openid"), kTestPhone);
    EXPECT_EQ(app->userArray().size(), 1u);
}

TEST_F(PhoneSignInTest, ReturnKeyAndTapsEndEditing)
{
    page->loginUserName()->setText("");
    ASSERT_TRUE(harness.tap(page->loginUserName()));
    EXPECT_TRUE(page->loginUserName()->isFirstResponder());
    ASSERT_TRUE(harness.type(kPhone));
    // The return key ends editing and keeps the typed number.
    ASSERT_TRUE(harness.pressReturn());
    EXPECT_FALSE(page->loginUserName()->isFirstResponder());
    EXPECT_EQ(page->loginUserName()->text(), kPhone);

    ASSERT_TRUE(harness.tap(page->code()));
    ASSERT_TRUE(page->code()->isFirstResponder());
    // A tap on the form's background ends editing of the code field.
    ASSERT_TRUE(harness.tap(page->loginView()));
    EXPECT_FALSE(page->code()->isFirstResponder()) << "a tap on the page ends editing";
}

}
