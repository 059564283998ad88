/*
 * Builds the shared phone, password, confirmation and code form, and runs the SMS code flow behind
 * it. The get-code button calls startTiming, which checks the phone, issues a fresh code for that
 * number and posts it to the gateway. didReceiveGatewayReply reads the reply and, when the send is
 * accepted, starts the count-down, whose ticks come back to idCodePaint until stopTiming. The
 * delegate methods lift the form while the code field is edited.
 */
#include "account/signin/SmsCodeFormViewController.h"

#include "account/AccountForm.h"
#include "app/AppConfig.h"
#include "app/Common.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace {

// Shown both for an empty reply and for a refusal that carries no message of its own.
constexpr const char* kCodeNotSent = "验证码发送失败";

}

std::shared_ptr<SmsCodeFormViewController> SmsCodeFormViewController::self()
{
    return std::static_pointer_cast<SmsCodeFormViewController>(shared_from_this());
}

double SmsCodeFormViewController::buildCodeForm()
{
    auto root = view();
    // Sized to the root bounds and inserted at index 0, below anything the subclass adds later;
    // moveForm shifts this view alone.
    m_formView = ui::make<ui::View>(root->bounds());
    root->insertSubview(m_formView, 0);

    auto group = AccountForm::makeGroup(15, 4);
    m_userAccount = AccountForm::addField(*group, 0, "手机号", "请输入手机号");
    m_userAccount->setKeyboardType(ui::KeyboardType::NumberPad);
    m_password = AccountForm::addField(*group, 1, "密码", "请输入密码");
    m_password->setSecureTextEntry(true);
    m_confirmPassword = AccountForm::addField(*group, 2, "确认密码", "请再次输入密码");
    m_confirmPassword->setSecureTextEntry(true);
    m_IdCode = AccountForm::addField(*group, 3, "验证码", "请输入验证码", 104);
    m_IdCode->setKeyboardType(ui::KeyboardType::NumberPad);
    m_btnIdCode = AccountForm::addCodeButton(*group, 3);
    m_countDown.attach(m_btnIdCode);
    // The capture is weak because the page owns the button and the button owns this action, so a
    // strong capture would keep the page alive for ever.
    std::weak_ptr<SmsCodeFormViewController> weak = self();
    m_btnIdCode->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->startTiming();
    });
    // The aliasing constructor shares the page's ownership but points at its TextFieldDelegate
    // base.
    std::shared_ptr<ui::TextFieldDelegate> delegate(self(), static_cast<ui::TextFieldDelegate*>(this));
    for (auto& field : { m_userAccount, m_password, m_confirmPassword, m_IdCode }) {
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setDelegate(delegate);
    }
    m_formView->addSubview(group);

    ui::EndEditingTapGestureRecognizer::addTo(*root);
    return group->frame().maxY();
}

void SmsCodeFormViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    // Leaving the page ends the count-down and re-enables the button, so the page shows it ready
    // when the resident comes back.
    stopTiming();
}

void SmsCodeFormViewController::startTiming()
{
    auto phone = m_userAccount->text();
    // A rejected number returns before issue, so any code already sent stays the expected one.
    if (!Common::checkPhoneNumInput(phone)) {
        Common::showBottomToast("请输入正确手机号");
        return;
    }
    // The code is replaced before the send and stays expected even when the gateway refuses it.
    m_randString.issue(SmsVerificationCode::draw(), phone);
    Parameters parameters {
        { "username", AppConfig::smsAccount() },
        { "userpwd", AppConfig::smsPassword() },
        { "mobiles", phone },
        { "mobilecount", "1" },
        { "content", m_randString.code() },
    };
    // The reply handler holds a strong reference, so the page stays alive until the handler is
    // released, even after it is dismissed.
    auto page = self();
    getArrayFromSMSServer(
        std::string("sms/interface"), "sendmess.htm", std::string("post"), parameters, "sendresult",
        [page](const RecordList& list) { page->didReceiveGatewayReply(list); },
        RequestFailure::toast().after([] { foundation::Log::debug("发送消息失败"); }));
}

void SmsCodeFormViewController::didReceiveGatewayReply(const RecordList& list)
{
    // A reply without a "sendresult" element says nothing about the message: no count-down.
    // A refusal is said: the gateway's own message when it gives one, else that no code was sent.
    if (list.empty()) {
        foundation::Log::debug("发送消息失败");
        Common::showBottomToast(kCodeNotSent);
        return;
    }
    auto& result = list.front();
    // Only the first record is read, and a missing errorcode is treated like any value other than
    // "1".
    auto errorcode = result.find("errorcode");
    if (errorcode == result.end() || errorcode->second != "1") {
        auto message = result.find("message");
        Common::showRefusedToast(
            message != result.end() ? std::optional<std::string>(message->second) : std::nullopt, kCodeNotSent);
        return;
    }
    foundation::Log::debug("发送消息成功");
    // Capturing the raw this is enough because the timer runs the tick only while the owner passed
    // here is alive.
    m_countDown.start(60, self(), [this] { idCodePaint(); });
}

void SmsCodeFormViewController::idCodePaint()
{
    // Counting down from 60, the first tick shows "(59)" and the sixtieth shows "(0)", then stops
    // the timer.
    m_countDown.setTime(m_countDown.time() - 1);
    m_countDown.showRemaining(m_countDown.time());
    if (m_countDown.time() < 1)
        stopTiming();
}

void SmsCodeFormViewController::stopTiming() { m_countDown.stop(); }

bool SmsCodeFormViewController::codeMatches() const
{
    return m_randString.matches(m_IdCode->text(), m_userAccount->text());
}

void SmsCodeFormViewController::moveForm(bool lifted)
{
    if (!m_formView)
        return;
    auto bounds = view()->bounds();
    // A 320 by 568 view that is lifted gets the frame (0, -40, 320, 568); lowering puts the origin
    // back at 0.
    m_formView->setFrame(ui::Rect(0, lifted ? -FormLift : 0, bounds.width(), bounds.height()));
}

void SmsCodeFormViewController::textFieldDidBeginEditing(ui::TextField& field)
{
    // Only the code field lifts the form, but the end of editing in any field lowers it.
    if (&field == m_IdCode.get())
        moveForm(true);
}

void SmsCodeFormViewController::textFieldDidEndEditing(ui::TextField&) { moveForm(false); }

bool SmsCodeFormViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    moveForm(false);
    return true;
}

bool SmsCodeFormViewController::shouldChangeCharactersInRange(
    ui::TextField& field, size_t, size_t length, const std::string& replacement)
{
    // Fields other than the phone field accept every edit.
    return &field != m_userAccount.get() || AccountForm::phoneFieldTakes(field, length, replacement);
}
