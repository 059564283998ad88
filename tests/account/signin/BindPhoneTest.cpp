/*
 * Tests the phone-binding page and the SmsVerificationCode it relies on: how codes are built from
 * digits, drawn and matched, and how PersonalCenterBindTelViewController checks the number, sends
 * a code, counts down, checks the typed code and reacts to the bind reply. The fixture starts a
 * scripted server, points AppConfig at it, saves signed-in user u-7 in LoginConfig, and pushes a
 * fresh page over a profile screen in a 375×667 window. Tests drive the page through UiHarness
 * taps and the helpers requestCode, commit and settleRequest. Both server paths answer "1" until a
 * test rescripts them, and the neighbourhood picker factory is replaced so the skip path can be
 * inspected.
 */
#include "account/signin/PersonalCenterBindTelViewController.h"
#include "account/signin/SmsVerificationCode.h"
#include "app/AppConfig.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/RequestFailure.h"
#include "app/WebViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "tests/account/SignInTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

using namespace signintest;

namespace {

// Request paths the page posts to; the server is scripted and queried by these exact strings, so
// they must match what the page sends.
constexpr const char* kSendPath = "kvtapp/rest/goodsModuleInfo/saveMessageCartOrder";
constexpr const char* kBindPath = "kvtapp/rest/crmServiceInfo/bindingPhoneAndWeixin";
// An 11-digit number starting with 1, which the page accepts; the refused numbers in the
// validation test differ from it by length, first digit or a letter.
constexpr const char* kNumber = "13800138000";

// Screen that reports whatever class name it was built with and keeps the two flags passed in, so
// a test can tell which screen a factory produced and with what arguments.
class StandInScreen : public BaseViewController {
public:
    explicit StandInScreen(std::string name, bool isRootVC = false, bool isSaveData = false)
        : m_name(std::move(name))
        , m_isRootVC(isRootVC)
        , m_isSaveData(isSaveData)
    {
    }
    std::string className() const override { return m_name; }
    bool isRootVC() const { return m_isRootVC; }
    bool isSaveData() const { return m_isSaveData; }

private:
    std::string m_name;
    bool m_isRootVC;
    bool m_isSaveData;
};

TEST(SmsVerificationCodeTest, EveryCodeHasSixDigitsLeadingZerosKept)
{
    struct Case {
        std::array<int, 6> digits;
        const char* code;
    };
    // The zero-led rows check that fromDigits keeps leading zeros as characters, so every result
    // is six characters long, including the all-zero one.
    const Case cases[] = {
        { { 2, 4, 0, 9, 1, 7 }, "240917" },
        { { 0, 4, 2, 5, 1, 7 }, "042517" },
        { { 0, 0, 3, 9, 1, 2 }, "003912" },
        { { 0, 0, 0, 0, 0, 0 }, "000000" },
    };
    for (auto& c : cases)
        EXPECT_EQ(SmsVerificationCode::fromDigits(c.digits), c.code);
}

TEST(SmsVerificationCodeTest, DrawsWithinOneSecondDifferBecauseTheyComeFromTheSecureSource)
{
    testsupport::TestHome home;
    // Freezes the clock at its current reading so all 200 draws see the same time; codes that
    // depended on the clock would then repeat.
    foundation::Clock::setNow(foundation::Clock::now());
    std::set<std::string> codes;
    bool leadingZero = false;
    for (int i = 0; i < 200; ++i) {
        auto code = SmsVerificationCode::draw();
        ASSERT_EQ(code.size(), 6u) << code;
        ASSERT_TRUE(code.find_first_not_of("0123456789") == std::string::npos) << code;
        leadingZero = leadingZero || code[0] == '0';
        codes.insert(code);
    }
    // Expected repeats among 200 draws from 10^6 codes are about 200·199/2 / 10^6 ≈ 0.02, so ten
    // or more repeats is far outside chance.
    EXPECT_GT(codes.size(), 190u) << "a clock-seeded generator would give one code per second";
    // One draw in ten starts with 0; 200 draws without one happen about once in 10^9.
    EXPECT_TRUE(leadingZero) << "a code starting with 0 keeps its 0";
}

TEST(SmsVerificationCodeTest, ACodeProvesOnlyTheNumberItWasSentTo)
{
    // A default-constructed code matches nothing, not even two empty strings.
    SmsVerificationCode code;
    EXPECT_FALSE(code.matches("", "")) << "nothing drawn yet";
    // issue stores the code string as given together with the number; this five-character code
    // shows that matches compares exact strings, not numeric values.
    code.issue("42517", kNumber);
    EXPECT_TRUE(code.matches("42517", kNumber));
    EXPECT_FALSE(code.matches("042517", kNumber)) << "the leading zero was never part of it";
    // A trailing space is not trimmed before comparing.
    EXPECT_FALSE(code.matches("42517 ", kNumber));
    EXPECT_FALSE(code.matches("42517", "13900139000")) << "the number changed after the send";
}

// The binding page pushed over a profile page, with a signed-in WeChat resident.
class BindPhoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        // The saved userId u-7 is the value the bind request is later expected to carry.
        LoginConfig::Instance().saveUserInfo({ { "userId", "u-7" }, { "userAccount", "wx-7" } }, 1);
        server.script(kSendPath, text("1"));
        server.script(kBindPath, text("1"));
        // Replaces the factory the skip path uses; the skip test checks the flags it receives.
        Screens::shared().neighbourhoodPicker = [](bool isRootVC, bool isSaveData) {
            return std::make_shared<StandInScreen>("SelectNeighborhoodViewController", isRootVC, isSaveData);
        };

        window->makeKeyAndVisible();
        // The profile screen sits under the page, so a test can tell from topViewController
        // whether the page left after a bind.
        navigation = std::make_shared<ui::NavigationController>(
            std::make_shared<StandInScreen>("PersonalCenterInfoViewController"));
        window->setRootViewController(navigation);
        page = std::make_shared<PersonalCenterBindTelViewController>();
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
    }

    void TearDown() override
    {
        // The root is cleared first so the window no longer holds the navigation stack and page
        // when the platform is reset.
        window->setRootViewController(nullptr);
        apptest::resetPlatform();
    }

    // Waits for the page's request to be answered and handled.
    void settleRequest()
    {
        // The page's HUD shows while a request is pending, so its disappearance marks the reply as
        // handled; settle then drains whatever the reply scheduled.
        ASSERT_TRUE(harness.runUntil([&] { return !page->HUD().isShowing(); }));
        settle();
    }

    // Asks for a code for the number and answers what the server was sent as the code.
    std::string requestCode(const std::string& number = kNumber)
    {
        page->userName()->setText(number);
        EXPECT_TRUE(harness.tap(page->btnIdCode()));
        settleRequest();
        auto request = server.lastRequestTo(kSendPath);
        // Yields an empty string when no send request reached the server, as when the number was
        // refused.
        return request ? request->param("content").value_or("") : "";
    }

    void commit(const std::string& code)
    {
        // commit does not wait for a reply; callers expecting a server round trip follow it with
        // settleRequest.
        page->IdCode()->setText(code);
        ASSERT_TRUE(harness.tap(page->commitButton()));
        settle();
    }

    testsupport::TestHome home;
    operatorstub::StandInServer server;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667)) };
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<PersonalCenterBindTelViewController> page;
    testsupport::UiHarness harness;
};

TEST_F(BindPhoneTest, PageOffersNumberCodeAgreementAndConfirm)
{
    EXPECT_EQ(page->title(), "手机绑定");
    EXPECT_TRUE(page->agreeUseProtocolButton()->isSelected());
    EXPECT_EQ(page->btnIdCode()->title(ui::Normal), "获取验证码");
    EXPECT_FALSE(page->isFirstLogin());
    EXPECT_FALSE(testsupport::UiHarness::isVisible(*page->noBindLoginButton())) << "no opener asks for the skip";
    for (auto* text : { "手机号", "验证码", "我已阅读并同意", "《用户使用协议》", "确认绑定" })
        EXPECT_TRUE(harness.findByText(text)) << text;
    page->userName()->setText(kNumber);
    harness.snapshot("bind-phone");
}

TEST_F(BindPhoneTest, NumberIsCheckedBeforeACodeIsDrawnOrSent)
{
    // Cases are empty, ten digits, first digit 2, twelve digits, and a letter in the last place;
    // each must be refused with the toast and leave randString unissued, so validation comes
    // before a code is drawn.
    for (const char* number : { "", "1380013800", "23800138000", "138001380001", "1380013800a" }) {
        SCOPED_TRACE(number);
        // Clears the previous case's toast so toastText reflects only this tap.
        hideToast();
        page->userName()->setText(number);
        ASSERT_TRUE(harness.tap(page->btnIdCode()));
        settle();
        EXPECT_EQ(toastText(), "请输入正确手机号");
        EXPECT_FALSE(page->randString().isIssued());
    }
    EXPECT_TRUE(server.requestsTo(kSendPath).empty());
}

TEST_F(BindPhoneTest, SentCodeStartsTheCountDownWhichEndsAfterSixtySeconds)
{
    // A fixed clock makes idCodeTime predictable: 1'700'000'000 − 978'307'200 = 721'692'800.
    foundation::Clock::setNow(std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
    auto code = requestCode();
    auto request = server.lastRequestTo(kSendPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    // params is compared whole, so any extra field in the send request fails the test.
    operatorstub::Fields expected { { "mobiles", kNumber }, { "content", code }, { "type", "1" } };
    EXPECT_EQ(request->params, expected) << "the code is the whole content";
    EXPECT_EQ(page->randString().code(), code);
    EXPECT_EQ(toastText(), "验证码已发送");
    EXPECT_EQ(page->idCodeTime(), 1'700'000'000 - 978'307'200) << "seconds since 1 January 2001";

    auto button = page->btnIdCode();
    EXPECT_FALSE(button->isEnabled());
    // One second after the send the title reads (59); 58 more seconds reach (1), and the sixtieth
    // second re-enables the button, resets its title and releases the timer.
    harness.advanceClock(1);
    EXPECT_EQ(button->title(ui::Normal), "(59)");
    harness.snapshot("bind-phone-count-down");
    harness.advanceClock(58);
    EXPECT_EQ(button->title(ui::Normal), "(1)");
    EXPECT_FALSE(button->isEnabled());
    harness.advanceClock(1);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->title(ui::Normal), "获取验证码");
    EXPECT_FALSE(page->idCodeTimer());
}

TEST_F(BindPhoneTest, RefusedOrFailedSendKeepsTheButtonButTheNewCodeIsExpected)
{
    struct Case {
        operatorstub::Reply reply;
        const char* toast;
    };
    // A refusal reply "0" and an HTTP 500 are run one after the other on the same page.
    for (auto& c :
        { Case { text("0"), "验证码发送失败" }, Case { { 500, "text/plain", "down" }, kServiceFailureText } }) {
        SCOPED_TRACE(c.toast);
        server.script(kSendPath, c.reply);
        auto code = requestCode();
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_TRUE(page->btnIdCode()->isEnabled());
        EXPECT_FALSE(page->idCodeTimer());
        // Even after a failed send, randString holds the code just sent, so that code would still
        // pass the check on confirm.
        EXPECT_EQ(page->randString().code(), code);
    }
}

TEST_F(BindPhoneTest, ConfirmChecksInOrderAndSendsNothingUntilAllPass)
{
    struct Case {
        const char* name;
        bool askCode; // a code was sent to kNumber first
        bool agreed;
        const char* typed; // "*" types the code sent
        const char* numberAtConfirm;
        const char* toast;
        // Alert text in the form alerts() reports it, or nullptr when no alert should appear.
        const char* alert;
    };
    // Rows follow the check order: the agreement is checked first (a correct code still fails
    // unticked), then an empty code, then whether code and number match what was sent.
    const Case cases[] = {
        { "not agreed", true, false, "*", kNumber, "", "温馨提醒|请同意用户使用协议" },
        { "nothing asked or typed", false, true, "", kNumber, "验证码不能为空", nullptr },
        { "typed before any code was asked", false, true, "123456", kNumber, "请输入正确的验证码", nullptr },
        { "empty code", true, true, "", kNumber, "验证码不能为空", nullptr },
        { "wrong code", true, true, "000000", kNumber, "请输入正确的验证码", nullptr },
        { "number changed after the send", true, true, "*", "13900139000", "请输入正确的验证码", nullptr },
        { "number emptied after the send", true, true, "*", "", "请输入正确的验证码", nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh page so no code issued in an earlier case carries over; the page
        // is popped at the end of the loop.
        page = std::make_shared<PersonalCenterBindTelViewController>();
        navigation->pushViewController(page, false);
        std::string code = c.askCode ? requestCode() : "";
        hideToast();
        page->agreeUseProtocolButton()->setSelected(c.agreed);
        page->userName()->setText(c.numberAtConfirm);
        commit(std::string(c.typed) == "*" ? code : c.typed);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(alerts(), c.alert ? std::vector<std::string> { c.alert } : std::vector<std::string> {});
        // Dismissing leftover alerts keeps the next case's alerts() list clean.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        navigation->popViewController(false);
    }
    // Across all rows no bind request was made and no bound phone was stored.
    EXPECT_TRUE(server.requestsTo(kBindPath).empty());
    EXPECT_FALSE(LoginConfig::Instance().getBindPhone());
}

TEST_F(BindPhoneTest, ServerReplyDecidesTheBinding)
{
    struct Case {
        operatorstub::Reply reply;
        const char* toast;
        bool bound;
    };
    // All rows reuse one page and one code in this order; the success row is last because after it
    // the page is expected to have left the navigation stack.
    const Case cases[] = {
        { text("2"), "该手机号已注册", false },
        { text("0"), "绑定失败", false },
        { text(""), "绑定失败", false },
        { { 500, "text/plain", "down" }, kServiceFailureText, false },
        { text("1"), "绑定成功", true },
    };
    auto code = requestCode();
    for (auto& c : cases) {
        SCOPED_TRACE(c.toast);
        server.script(kBindPath, c.reply);
        // Clearing recorded requests makes lastRequestTo return only this row's request.
        server.clearRequests();
        commit(code);
        settleRequest();
        auto request = server.lastRequestTo(kBindPath);
        ASSERT_TRUE(request);
        operatorstub::Fields expected { { "telNum", kNumber }, { "userId", "u-7" } };
        EXPECT_EQ(request->params, expected);
        EXPECT_EQ(toastText(), c.toast);
        // Only reply "1" stores the number; "2", "0", an empty body and a 500 each leave it unset.
        EXPECT_EQ(LoginConfig::Instance().getBindPhone().value_or(""), c.bound ? kNumber : "");
        EXPECT_EQ(navigation->topViewController() == page, !c.bound) << "the page leaves only once bound";
    }
}

TEST_F(BindPhoneTest, AgreementPageEndsTheCountDownAndTheSentCodeStaysExpected)
{
    auto code = requestCode();
    ASSERT_FALSE(page->btnIdCode()->isEnabled());
    // Opening the agreement page ends the running count-down: the button is enabled and titled
    // again while the page is covered.
    ASSERT_TRUE(harness.tap(page->registerProtocolButton()));
    window->layoutIfNeeded();
    auto agreement = std::dynamic_pointer_cast<WebViewController>(navigation->topViewController());
    ASSERT_TRUE(agreement);
    EXPECT_EQ(agreement->navTitle(), "用户使用协议");
    EXPECT_EQ(std::filesystem::path(agreement->filePath()).filename(), "registerProtocol.html");
    // The agreement is an HTML file that must exist on disk, not only be named.
    EXPECT_TRUE(std::filesystem::exists(agreement->filePath())) << agreement->filePath();
    EXPECT_TRUE(page->btnIdCode()->isEnabled());
    EXPECT_EQ(page->btnIdCode()->title(ui::Normal), "获取验证码");

    navigation->popViewController(false);
    // The code sent before visiting the agreement page still binds after returning.
    commit(code);
    settleRequest();
    EXPECT_EQ(toastText(), "绑定成功");
}

TEST_F(BindPhoneTest, TypedNumberAndCodeSurviveTheAgreementPage)
{
    auto code = requestCode();
    ASSERT_TRUE(harness.tap(page->IdCode()));
    // The code is typed through the harness rather than set directly, so the check covers input
    // typed before the page is covered.
    ASSERT_TRUE(harness.type(code));
    ASSERT_TRUE(harness.tap(page->registerProtocolButton()));
    window->layoutIfNeeded();
    auto agreement = std::dynamic_pointer_cast<WebViewController>(navigation->topViewController());
    ASSERT_TRUE(agreement);
    // Leaves the agreement through the first subview of its navigation bar's left item, the
    // control a user would tap to go back.
    ASSERT_TRUE(harness.tap(agreement->viewNavBarLeftItem()->subviews().at(0)));
    window->layoutIfNeeded();
    ASSERT_EQ(navigation->topViewController(), page);

    // Both fields keep their text after the round trip, and the commit succeeds without asking for
    // a new code.
    EXPECT_EQ(page->userName()->text(), kNumber);
    EXPECT_EQ(page->IdCode()->text(), code);
    ASSERT_TRUE(harness.tap(page->commitButton()));
    settleRequest();
    EXPECT_EQ(toastText(), "绑定成功");
}

TEST_F(BindPhoneTest, SkipGoesToTheTabShellOrWithoutAProjectToTheNeighbourhoodPicker)
{
    // Setting isFirstLogin reveals the skip button that is hidden otherwise.
    page->setIsFirstLogin(true);
    EXPECT_TRUE(testsupport::UiHarness::isVisible(*page->noBindLoginButton()));
    harness.snapshot("bind-phone-first-login");

    // With no projectId in UserDefaults, skipping presents a navigation stack whose top is the
    // neighbourhood picker built with both flags true.
    ASSERT_TRUE(harness.tap(page->noBindLoginButton()));
    settle();
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(page->presentedViewController());
    ASSERT_TRUE(presented) << "no project stored";
    auto picker = std::dynamic_pointer_cast<StandInScreen>(presented->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->className(), "SelectNeighborhoodViewController");
    EXPECT_TRUE(picker->isRootVC());
    EXPECT_TRUE(picker->isSaveData());
    page->dismissViewController(false);
    settle();

    // With projectId 7 stored, noBindLogin makes MainViewController the window's root instead of
    // presenting it, and the web user agent then carries user and project as (u-7,7).
    foundation::UserDefaults::standard().setString("projectId", "7");
    page->noBindLogin();
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<MainViewController>(window->rootViewController()));
    EXPECT_FALSE(page->presentedViewController()) << "the shell is the root, not a presentation";
    EXPECT_NE(web::WebView::userAgent().find("(u-7,7)"), std::string::npos) << web::WebView::userAgent();
    // Neither skip path posts the bind request.
    EXPECT_TRUE(server.requestsTo(kBindPath).empty());
}

}
