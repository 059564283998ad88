#pragma once

#include "account/signin/SmsCodeFormViewController.h"

#include <memory>

namespace ui {
class Button;
}

// Sets a new password for the account of a phone number, once the number is proved by the SMS code.
class PersonalCenterFindPwdViewController : public SmsCodeFormViewController {
public:
    std::string className() const override { return "PersonalCenterFindPwdViewController"; }

    void viewDidLoad() override;

    // Action.
    void clickCommit();

    std::shared_ptr<ui::Button> commitButton() const { return m_commitButton; }

private:
    std::shared_ptr<ui::Button> m_commitButton;
};
