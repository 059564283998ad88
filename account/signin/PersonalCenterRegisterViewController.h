#pragma once

#include "account/signin/SmsCodeFormViewController.h"

#include <memory>

namespace ui {
class Button;
}

// Registers an account by phone number and password, once the number is proved by the SMS code.
class PersonalCenterRegisterViewController : public SmsCodeFormViewController {
public:
    std::string className() const override { return "PersonalCenterRegisterViewController"; }

    void viewDidLoad() override;

    // Actions.
    void registerAccount();
    void checkBoxClick();

    std::shared_ptr<ui::Button> checkBox() const { return m_checkBox; }
    std::shared_ptr<ui::Button> registerButton() const { return m_registerButton; }

private:
    std::shared_ptr<ui::Button> m_checkBox;
    std::shared_ptr<ui::Button> m_registerButton;
};
