/*
 * Builds and runs the personal centre's phone-and-code sign-in form: a phone field, a code field
 * sharing its row with a send button and countdown, an agreement check box with a terms link, and
 * a sign-in button. Sending first checks the number, then issues a code bound to that number into
 * m_randString and posts it, and the server's reply starts m_countDown, which idCodePaint
 * repaints. Signing in needs the box ticked and a code matching the number typed now; then the
 * sign-in request and the first-sign-in query go out. The sign-in reply replaces the app's user
 * list, saves each record and enters the main shell or the city picker once.
 */
#include "centre/PersonalCenterViewController.h"

#include "account/AccountForm.h"
#include "account/pickers/ProjectChoice.h"
#include "account/pickers/QCPChooseCityController.h"
#include "account/signin/ProtocoViewController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// Server module shared by the sign-in request and the first-sign-in query.
constexpr const char* kCrmModule = "rest/crmServiceInfo";
// Left inset in points of the agreement row, the sign-in button and the hint; the button and hint
// span the screen width less twice this.
constexpr double kMargin = 15;

}

void PersonalCenterViewController::buildLoginView()
{
    double width = ui::Window::screenSize().width;
    m_loginView = ui::make<ui::View>(ui::Rect(0, 0, width, 554));
    // Control actions hold the page only weakly, so a button never keeps the page alive, and a tap
    // after the page is gone does nothing.
    std::weak_ptr<PersonalCenterViewController> weak = self();
    // on(&member) turns a member function into a control action that locks the weak pointer first;
    // every button on this form is wired through it.
    auto on = [weak](void (PersonalCenterViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        };
    };

    auto group = AccountForm::makeGroup(15, 2);
    m_loginUserName = AccountForm::addField(*group, 0, "手机号", "请输入手机号");
    m_loginUserName->setKeyboardType(ui::KeyboardType::PhonePad);
    m_code = AccountForm::addField(*group, 1, "验证码", "请输入验证码", 96 + 10);
    m_code->setKeyboardType(ui::KeyboardType::NumberPad);
    // Both fields get a Done key and report to this page, which handles their return key and
    // edits.
    for (auto& field : { m_loginUserName, m_code }) {
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
    }
    m_btnIdCode = AccountForm::addCodeButton(*group, 1);
    // m_countDown is told of the server's reply in sendRandom, read by idCodePaint and stopped by
    // stopTiming.
    m_countDown.attach(m_btnIdCode);
    // A tap validates the number before anything is sent; see startTiming.
    m_btnIdCode->addAction(ui::ControlEvent::TouchUpInside, on(&PersonalCenterViewController::startTiming));
    m_loginView->addSubview(group);

    // The agreement line: box, note and link.
    double rowY = 15 + 2 * AccountForm::RowHeight + 12;
    // rowY sits 12 points below the two-row group that starts at y 15; with a row height of 50,
    // for example, that is 15 + 100 + 12 = 127.
    m_checkBox = AccountForm::makeCheckBox(ui::Rect(kMargin - 3, rowY, 24, 24), "checkBoxNO", "checkBoxOK");
    m_checkBox->addAction(ui::ControlEvent::TouchUpInside, on(&PersonalCenterViewController::checkBoxClick));
    auto note = AccountForm::makeNote(ui::Rect(kMargin + 23, rowY, 0, 24), "我已阅读并同意");
    note->sizeToFit();
    // The note is sized to its text, then its frame is reset to keep its origin and 24-point
    // height with the fitted width.
    note->setFrame(ui::Rect(kMargin + 23, rowY, note->frame().width(), 24));
    m_userProtocolButton = AccountForm::makeLinkButton(ui::Rect(0, rowY, 0, 24), "《用户使用协议》");
    m_userProtocolButton->titleLabel()->sizeToFit();
    // The link starts where the note ends and is as wide as its fitted title plus 4 points.
    m_userProtocolButton->setFrame(
        ui::Rect(note->frame().maxX(), rowY, m_userProtocolButton->titleLabel()->frame().width() + 4, 24));
    m_userProtocolButton->addAction(
        ui::ControlEvent::TouchUpInside, on(&PersonalCenterViewController::userProtocolButton));
    m_loginView->addSubview(m_checkBox);
    m_loginView->addSubview(note);
    m_loginView->addSubview(m_userProtocolButton);

    // The sign-in button sits 22 points below the 24-point agreement row.
    m_loginButton = AccountForm::makePrimaryButton(ui::Rect(kMargin, rowY + 24 + 22, width - 2 * kMargin, 46), "登录");
    m_loginButton->addAction(ui::ControlEvent::TouchUpInside, on(&PersonalCenterViewController::LoginBtnClick));
    m_loginView->addSubview(m_loginButton);

    auto hint = AccountForm::makeNote(ui::Rect(kMargin, m_loginButton->frame().maxY() + 12, width - 2 * kMargin, 18),
        "未注册的手机号验证后将自动注册");
    hint->setTextAlignment(ui::TextAlignment::Center);
    m_loginView->addSubview(hint);
}

// Only flips the state; LoginBtnClick reads it before signing in.
void PersonalCenterViewController::checkBoxClick() { m_checkBox->setSelected(!m_checkBox->isSelected()); }

void PersonalCenterViewController::userProtocolButton()
{
    // Without a navigation controller the tap does nothing.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<ProtocoViewController>(), true);
}

bool PersonalCenterViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

bool PersonalCenterViewController::shouldChangeCharactersInRange(
    ui::TextField& field, size_t, size_t length, const std::string& replacement)
{
    // Only the phone field is filtered, through AccountForm::phoneFieldTakes; the code field takes
    // every edit.
    return &field != m_loginUserName.get() || AccountForm::phoneFieldTakes(field, length, replacement);
}

void PersonalCenterViewController::resignCurrentResponder() { AccountForm::endEditing(); }

// A fresh code for a real number; sendRandom uses the configured code instead for the test
// account.
std::string PersonalCenterViewController::getRandom() { return SmsVerificationCode::draw(); }

void PersonalCenterViewController::startTiming()
{
    // An invalid number sends nothing and starts no countdown.
    if (!Common::checkPhoneNumInput(m_loginUserName->text())) {
        Common::showBottomToast("请输入正确手机号");
        return;
    }
    sendRandom();
}

void PersonalCenterViewController::sendRandom()
{
    auto phone = m_loginUserName->text();
    auto testPhone = AppConfig::testAccountPhone();
    auto testCode = AppConfig::testAccountCode();
    // Both configured values must be nonempty, so an unset test account never matches a typed
    // number.
    bool testAccount = !testPhone.empty() && !testCode.empty() && phone == testPhone;
    // The code is replaced before any reply, and it proves only the number it goes to.
    m_randString.issue(testAccount ? testCode : getRandom(), phone);

    // The code is read back from m_randString, so the text sent is the one later matched.
    Parameters parameters { { "mobiles", phone }, { "content", m_randString.code() }, { "type", "1" } };
    auto page = self();
    // The reply handler holds the page strongly, so the page lives until the request answers.
    getStringFromServer(
        "rest/goodsModuleInfo", "saveMessageCartOrder", std::string("POST"), parameters,
        [page](std::optional<std::string> reply) {
            auto* raw = page.get();
            page->m_countDown.didReceiveServerReply(reply, page, [raw] { raw->idCodePaint(); });
        },
        RequestFailure::toast());
}

void PersonalCenterViewController::idCodePaint()
{
    // Seconds since the countdown's start; a start 45 seconds ago shows 15 remaining.
    int64_t elapsed = AccountForm::secondsSinceReferenceDate() - m_countDown.time();
    m_countDown.showRemaining(60 - elapsed);
    // Elapsed 59 shows 1 and keeps running; elapsed 60 shows 0 and stops.
    if (elapsed > 59)
        stopTiming();
}

void PersonalCenterViewController::stopTiming() { m_countDown.stop(); }

void PersonalCenterViewController::LoginBtnClick()
{
    // Checks run in order, agreement, then empty code, then match, and each failure shows one
    // message and sends nothing.
    if (!m_checkBox->isSelected()) {
        auto alert = std::make_shared<ui::AlertView>("温馨提醒", "请同意用户使用协议",
            std::weak_ptr<ui::AlertViewDelegate> {}, "确定", std::vector<std::string> {});
        alert->show();
        return;
    }
    auto typed = m_code->text();
    if (typed.empty()) {
        Common::showBottomToast("验证码不能为空");
        return;
    }
    // The number typed now is matched, so changing it after sending makes the earlier code fail.
    if (!codeMatches(typed, m_loginUserName->text())) {
        Common::showBottomToast("请输入正确的验证码");
        return;
    }
    // Both requests go out together; the query's answer is not acted on.
    getDataFromServer();
    isPhoneLogin();
}

bool PersonalCenterViewController::codeMatches(const std::string& typed, const std::string& phone) const
{
    // The test account's code always proves its number, whatever code was sent to another number since.
    auto testPhone = AppConfig::testAccountPhone();
    auto testCode = AppConfig::testAccountCode();
    if (!testPhone.empty() && !testCode.empty() && phone == testPhone && typed == testCode)
        return true;
    // A code sent to one number signs in no other: after the number changes a new code is needed.
    return m_randString.matches(typed, phone);
}

void PersonalCenterViewController::getDataFromServer()
{
    auto phone = m_loginUserName->text();
    // Repeats the number check so this request never leaves with an invalid number, whoever calls
    // it.
    if (phone.empty() || !Common::checkPhoneNumInput(phone)) {
        Common::showBottomToast("请输入正确的手机号!");
        return;
    }
    // The phone number is sent as openid; projectId is added only when one is saved in user
    // defaults.
    Parameters parameters { { "openid", phone }, { "type", "2" } };
    if (auto project = foundation::UserDefaults::standard().string("projectId"))
        parameters.emplace_back("projectId", *project);
    auto page = self();
    // The reply's "list" elements arrive as records and go to didReceiveSignIn.
    getArrayFromServer(
        kCrmModule, "registerOwnerByOpenid", std::string("POST"), parameters, "list",
        [page](RecordList users) { page->didReceiveSignIn(users); }, RequestFailure::toast());
}

void PersonalCenterViewController::isPhoneLogin()
{
    auto phone = m_loginUserName->text();
    if (!Common::checkPhoneNumInput(phone)) {
        Common::showBottomToast("请输入正确手机号");
        return;
    }
    // The sign-in request already registers a new resident, so an answer "1" (first sign-in) needs no
    // second sign-in request: that would store the record and start the presentation twice.
    getStringFromServer(
        kCrmModule, "isPhoneFirstLogin", std::string(), Parameters { { "phoneNum", phone } },
        [](std::optional<std::string>) {}, RequestFailure::toast());
}

void PersonalCenterViewController::didReceiveSignIn(const RecordList& users)
{
    // Without an app delegate the reply is dropped and nothing is stored.
    auto* app = Common::appDelegate();
    if (!app)
        return;
    // Cleared first so the list holds only this reply's users; a disabled account found part-way
    // leaves the users before it in the list.
    app->userArray().clear();
    bool entered = false;
    for (auto& item : users) {
        auto result = item.find("result");
        // Result "2" ends the whole sign-in; "1" only announces a new registration and carries on.
        if (result != item.end() && result->second == "2") {
            Common::showBottomToast("账号已被禁用");
            return;
        }
        if (result != item.end() && result->second == "1")
            Common::showBottomToast("注册并登陆");

        auto user = BaseModel::fromDictionary<UserModel>(item);
        // Each user gets login type 2, the same value saveUserInfo receives below.
        user->setLoginType(2);
        app->userArray().push_back(user);

        // A record without filePath passes an empty optional to both setUserIcon and loadAvatar.
        std::optional<std::string> filePath;
        if (auto path = item.find("filePath"); path != item.end())
            filePath = path->second;
        auto& record = LoginConfig::Instance();
        record.setUserIcon(filePath);
        loadAvatar(filePath);
        record.saveUserInfo(item, 2);

        // Once: a second shell or picker would only cover the first.
        if (entered)
            continue;
        entered = true;
        // With a saved project the main shell opens directly; without one the city picker is
        // presented as root and told to save its choice.
        if (foundation::UserDefaults::standard().string("projectId")) {
            ProjectChoice::showTabShellAfterSignIn();
        } else {
            auto picker = std::make_shared<QCPChooseCityController>();
            picker->setIsRootVC(true);
            picker->setIsSaveData(true);
            presentViewController(std::make_shared<ui::NavigationController>(picker), true);
        }
    }
}
