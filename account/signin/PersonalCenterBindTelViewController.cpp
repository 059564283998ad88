/*
 * Runs the phone-binding page. The resident enters a number, requests a code, types it back, keeps
 * the agreement ticked and confirms. The code is drawn locally and tied to the number in
 * m_randString; the server only delivers it. m_countDown drives the get-code button through
 * idCodePaint and is stopped when the page leaves. A reply of "1" to the bind request stores the
 * number through LoginConfig and pops the page. On a first sign-in, "暂不绑定" continues into the app
 * without binding.
 */
#include "account/signin/PersonalCenterBindTelViewController.h"

#include "account/AccountForm.h"
#include "account/pickers/ProjectChoice.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "app/WebViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {
}

std::shared_ptr<PersonalCenterBindTelViewController> PersonalCenterBindTelViewController::self()
{
    return std::static_pointer_cast<PersonalCenterBindTelViewController>(shared_from_this());
}

void PersonalCenterBindTelViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("手机绑定");

    auto root = view();
    double width = ui::Window::screenSize().width;
    std::weak_ptr<PersonalCenterBindTelViewController> weak = self();
    // Turns a member pointer into a button action that holds the page weakly, so a button never
    // keeps the page alive.
    auto on = [weak](void (PersonalCenterBindTelViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        };
    };

    auto group = AccountForm::makeGroup(15, 2);
    m_userName = AccountForm::addField(*group, 0, "手机号", "请输入手机号", 104);
    m_userName->setKeyboardType(ui::KeyboardType::NumberPad);
    m_btnIdCode = AccountForm::addCodeButton(*group, 0);
    m_countDown.attach(m_btnIdCode);
    m_btnIdCode->addAction(ui::ControlEvent::TouchUpInside, on(&PersonalCenterBindTelViewController::startTiming));
    m_IdCode = AccountForm::addField(*group, 1, "验证码", "请输入验证码");
    m_IdCode->setKeyboardType(ui::KeyboardType::NumberPad);
    root->addSubview(group);

    // The agreement line sits 14 below the two rows, which themselves start 15 from the top.
    double rowY = 15 + 2 * AccountForm::RowHeight + 14;
    m_agreeUseProtocolButton = AccountForm::makeCheckBox(ui::Rect(12, rowY, 24, 24), "checkBoxNO", "checkBoxOK");
    m_agreeUseProtocolButton->setSelected(true);
    m_agreeUseProtocolButton->addAction(
        ui::ControlEvent::TouchUpInside, on(&PersonalCenterBindTelViewController::checkUseProtocal));
    root->addSubview(m_agreeUseProtocolButton);
    // sizeToFit measures the text's width, and the frame is then reset to the fixed x and the 24
    // height. The protocol link starts right where the note ends.
    auto note = AccountForm::makeNote(ui::Rect(38, rowY, 0, 24), "我已阅读并同意");
    note->sizeToFit();
    note->setFrame(ui::Rect(38, rowY, note->frame().width(), 24));
    root->addSubview(note);
    m_registerProtocolButton
        = AccountForm::makeLinkButton(ui::Rect(38 + note->frame().width(), rowY, 110, 24), "《用户使用协议》");
    m_registerProtocolButton->addAction(
        ui::ControlEvent::TouchUpInside, on(&PersonalCenterBindTelViewController::registerProtocolButtonClicked));
    root->addSubview(m_registerProtocolButton);

    m_commitButton = AccountForm::makePrimaryButton(ui::Rect(15, rowY + 44, width - 30, 44), "确认绑定");
    m_commitButton->addAction(ui::ControlEvent::TouchUpInside, on(&PersonalCenterBindTelViewController::toCommit));
    root->addSubview(m_commitButton);

    m_noBindLoginButton = AccountForm::makeLinkButton(ui::Rect((width - 120) / 2, rowY + 100, 120, 30), "暂不绑定");
    m_noBindLoginButton->titleLabel()->setFont(ui::Font::systemFont(15));
    m_noBindLoginButton->addAction(
        ui::ControlEvent::TouchUpInside, on(&PersonalCenterBindTelViewController::noBindLogin));
    // Uses whatever setIsFirstLogin stored before the view loaded. setIsFirstLogin also updates
    // the button directly once it exists.
    m_noBindLoginButton->setHidden(!m_isFirstLogin);
    root->addSubview(m_noBindLoginButton);

    ui::EndEditingTapGestureRecognizer::addTo(*root);
}

void PersonalCenterBindTelViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    // Stops the count-down whenever the page leaves, so no timer keeps ticking on a page that is
    // off screen.
    stopTiming();
}

void PersonalCenterBindTelViewController::setIsFirstLogin(bool first)
{
    m_isFirstLogin = first;
    if (m_noBindLoginButton)
        m_noBindLoginButton->setHidden(!first);
}

void PersonalCenterBindTelViewController::startTiming()
{
    auto phone = m_userName->text();
    if (!Common::checkPhoneNumInput(phone)) {
        Common::showBottomToast("请输入正确手机号");
        return;
    }
    // The new code is bound to this phone. Typing a different number afterwards makes the code
    // fail in toCommit.
    m_randString.issue(SmsVerificationCode::draw(), phone);
    auto page = self();
    getStringFromServer(
        "rest/goodsModuleInfo", "saveMessageCartOrder", std::string("POST"),
        { { "mobiles", phone }, { "content", m_randString.code() }, { "type", "1" } },
        [page](std::optional<std::string> reply) {
            auto* raw = page.get();
            // The server reply goes to the count-down. Its tick closure calls idCodePaint through
            // a raw pointer, so the tick holds no ownership of the page; the page is passed
            // separately.
            page->m_countDown.didReceiveServerReply(reply, page, [raw] { raw->idCodePaint(); });
        },
        RequestFailure::toast());
}

void PersonalCenterBindTelViewController::idCodePaint()
{
    // Whole seconds since the count-down started. If it began at T and the time is now T + 45.7,
    // elapsed is 45 and the button shows 15.
    auto elapsed
        = static_cast<int64_t>(AccountForm::timeIntervalSinceReferenceDate() - static_cast<double>(m_countDown.time()));
    m_countDown.showRemaining(60 - elapsed);
    // Stops at 60 elapsed seconds, after showing 0.
    if (elapsed > 59)
        stopTiming();
}

void PersonalCenterBindTelViewController::stopTiming() { m_countDown.stop(); }

void PersonalCenterBindTelViewController::checkUseProtocal()
{
    m_agreeUseProtocolButton->setSelected(!m_agreeUseProtocolButton->isSelected());
}

void PersonalCenterBindTelViewController::registerProtocolButtonClicked()
{
    auto page = std::make_shared<WebViewController>();
    page->setNavTitle("用户使用协议");
    page->setFilePath((ui::Image::resourceDirectory() / "registerProtocol.html").string());
    if (auto* navigation = navigationController())
        navigation->pushViewController(page, true);
}

void PersonalCenterBindTelViewController::toCommit()
{
    // The checks run in order: agreement, empty code, a code matching the number it was sent to,
    // then the number's format. The first failure is shown and nothing is sent.
    if (!m_agreeUseProtocolButton->isSelected()) {
        auto alert = std::make_shared<ui::AlertView>("温馨提醒", "请同意用户使用协议",
            std::weak_ptr<ui::AlertViewDelegate> {}, "确定", std::vector<std::string> {});
        alert->show();
        return;
    }
    auto code = m_IdCode->text();
    auto phone = m_userName->text();
    if (code.empty()) {
        Common::showBottomToast("验证码不能为空");
        return;
    }
    if (!m_randString.matches(code, phone)) {
        Common::showBottomToast("请输入正确的验证码");
        return;
    }
    if (phone.empty() || !Common::checkPhoneNumInput(phone)) {
        Common::showBottomToast("请输入正确的手机号!");
        return;
    }
    auto page = self();
    getStringFromServer(
        "rest/crmServiceInfo", "bindingPhoneAndWeixin", std::string("POST"),
        { { "telNum", phone }, { "userId", LoginConfig::Instance().userID() } },
        [page, phone](const std::optional<std::string>& reply) {
            // "1" binds the number and stores it, and "2" means the number is already registered.
            // Any other reply, including none, counts as a failure.
            if (reply == "1") {
                Common::showBottomToast("绑定成功");
                LoginConfig::Instance().saveBindPhone(phone);
                if (auto* navigation = page->navigationController())
                    navigation->popViewController(true);
            } else if (reply == "2") {
                Common::showBottomToast("该手机号已注册");
            } else {
                Common::showBottomToast("绑定失败");
            }
        },
        RequestFailure::toast());
}

void PersonalCenterBindTelViewController::noBindLogin()
{
    // A stored project id goes straight to the tab shell. Without one, the neighbourhood picker is
    // presented in its own navigation controller, and if Screens::make returns nothing, nothing
    // happens.
    if (foundation::UserDefaults::standard().string("projectId")) {
        ProjectChoice::showTabShellAfterSignIn();
        return;
    }
    auto picker = Screens::make(Screens::shared().neighbourhoodPicker, "SelectNeighborhoodViewController", true, true);
    if (picker)
        presentViewController(std::make_shared<ui::NavigationController>(picker), true);
}

void PersonalCenterBindTelViewController::resignCurrentResponder() { AccountForm::endEditing(); }
