#pragma once

#include "account/signin/SmsCountDown.h"
#include "account/signin/SmsVerificationCode.h"
#include "app/BaseViewController.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <memory>

namespace foundation {
class Timer;
}

namespace ui {
class Button;
class View;
}

// What the registration and password-reset pages share: the phone, password, confirmation and code fields,
// and the code that the page draws and sends as the whole text of an SMS through the SMS gateway. The
// gateway's account comes from the settings. An accepted send starts a 60-second count-down on the
// get-code button. While the code field is edited the form moves up so that it stays above the keyboard.
class SmsCodeFormViewController : public BaseViewController, public ui::TextFieldDelegate {
public:
    static constexpr double FormLift = 40;

    void viewWillDisappear(bool animated) override;

    // Checks the phone, draws a code and sends it.
    void startTiming();
    void idCodePaint();
    void stopTiming();

    void textFieldDidBeginEditing(ui::TextField&) override;
    void textFieldDidEndEditing(ui::TextField&) override;
    bool textFieldShouldReturn(ui::TextField&) override;
    // The phone field takes a mobile number's 11 digits at most (AccountForm::phoneFieldTakes()).
    bool shouldChangeCharactersInRange(
        ui::TextField&, size_t location, size_t length, const std::string& replacement) override;

    std::shared_ptr<ui::TextField> userAccount() const { return m_userAccount; }
    std::shared_ptr<ui::TextField> password() const { return m_password; }
    std::shared_ptr<ui::TextField> confirmPassword() const { return m_confirmPassword; }
    std::shared_ptr<ui::TextField> IdCode() const { return m_IdCode; }
    std::shared_ptr<ui::Button> btnIdCode() const { return m_btnIdCode; }
    // Everything on the page; it is what moves up while the code is typed.
    std::shared_ptr<ui::View> formView() const { return m_formView; }
    const SmsVerificationCode& randString() const { return m_randString; }
    // Seconds left in the count-down.
    int64_t idCodeTime() const { return m_countDown.time(); }
    std::shared_ptr<foundation::Timer> idCodeTimer() const { return m_countDown.timer(); }

protected:
    // Builds the form on the page's view; returns where the page's own controls may start.
    double buildCodeForm();
    // The typed code matches the code sent, and the phone field still holds the number it was sent to.
    bool codeMatches() const;
    void moveForm(bool lifted);

    std::shared_ptr<ui::TextField> m_userAccount;
    std::shared_ptr<ui::TextField> m_password;
    std::shared_ptr<ui::TextField> m_confirmPassword;
    std::shared_ptr<ui::TextField> m_IdCode;
    std::shared_ptr<ui::Button> m_btnIdCode;
    std::shared_ptr<ui::View> m_formView;

private:
    std::shared_ptr<SmsCodeFormViewController> self();
    void didReceiveGatewayReply(const RecordList& list);

    SmsVerificationCode m_randString;
    SmsCountDown m_countDown;
};
