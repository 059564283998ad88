#pragma once

#include "account/signin/SmsCountDown.h"
#include "account/signin/SmsVerificationCode.h"
#include "app/BaseViewController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace foundation {
class Timer;
}

namespace ui {
class Button;
class TextField;
}

// Binds a mobile number to the signed-in account: the resident asks for a code (drawn here, delivered by
// the app server), types it back, ticks the agreement and confirms; the server binds the number to the user
// id and the sign-in record keeps it. The code binds only the number it was sent to.
class PersonalCenterBindTelViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterBindTelViewController"; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Actions.
    void startTiming();
    void checkUseProtocal();
    void registerProtocolButtonClicked();
    void toCommit();
    void noBindLogin();
    void resignCurrentResponder();

    // The count-down of the get-code button.
    void idCodePaint();
    void stopTiming();

    // With true the page offers to go on without binding.
    bool isFirstLogin() const { return m_isFirstLogin; }
    void setIsFirstLogin(bool first);

    std::shared_ptr<ui::TextField> userName() const { return m_userName; }
    std::shared_ptr<ui::TextField> IdCode() const { return m_IdCode; }
    std::shared_ptr<ui::Button> btnIdCode() const { return m_btnIdCode; }
    std::shared_ptr<ui::Button> agreeUseProtocolButton() const { return m_agreeUseProtocolButton; }
    std::shared_ptr<ui::Button> registerProtocolButton() const { return m_registerProtocolButton; }
    std::shared_ptr<ui::Button> commitButton() const { return m_commitButton; }
    std::shared_ptr<ui::Button> noBindLoginButton() const { return m_noBindLoginButton; }
    const SmsVerificationCode& randString() const { return m_randString; }
    int64_t idCodeTime() const { return m_countDown.time(); }
    std::shared_ptr<foundation::Timer> idCodeTimer() const { return m_countDown.timer(); }

private:
    std::shared_ptr<PersonalCenterBindTelViewController> self();

    std::shared_ptr<ui::TextField> m_userName;
    std::shared_ptr<ui::TextField> m_IdCode;
    std::shared_ptr<ui::Button> m_btnIdCode;
    std::shared_ptr<ui::Button> m_agreeUseProtocolButton;
    std::shared_ptr<ui::Button> m_registerProtocolButton;
    std::shared_ptr<ui::Button> m_commitButton;
    std::shared_ptr<ui::Button> m_noBindLoginButton;
    SmsVerificationCode m_randString;
    SmsCountDown m_countDown;
    bool m_isFirstLogin { false };
};
