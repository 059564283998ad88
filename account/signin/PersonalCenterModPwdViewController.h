/*
 * Declares the change-password page. It is also the text-field delegate of its own three fields,
 * so their Return key can close the keyboard. The fields and the button are exposed read-only for
 * outside code.
 */
#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TextField.h"

#include <memory>

namespace ui {
class Button;
}

// Changes the signed-in account's password: the server checks the old one.
class PersonalCenterModPwdViewController : public BaseViewController, public ui::TextFieldDelegate {
public:
    std::string className() const override { return "PersonalCenterModPwdViewController"; }

    void viewDidLoad() override;

    // Action.
    void clickCommit();

    // Called by each field on Return; it resigns that field.
    bool textFieldShouldReturn(ui::TextField&) override;

    std::shared_ptr<ui::TextField> oldPwd() const { return m_oldPwd; }
    std::shared_ptr<ui::TextField> password() const { return m_password; }
    std::shared_ptr<ui::TextField> confirmPassword() const { return m_confirmPassword; }
    std::shared_ptr<ui::Button> commitButton() const { return m_commitButton; }

private:
    std::shared_ptr<ui::TextField> m_oldPwd;
    std::shared_ptr<ui::TextField> m_password;
    std::shared_ptr<ui::TextField> m_confirmPassword;
    std::shared_ptr<ui::Button> m_commitButton;
};
