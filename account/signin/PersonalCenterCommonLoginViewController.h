#pragma once

#include "app/BaseViewController.h"
#include "app/Record.h"

#include <memory>

namespace ui {
class Button;
class TextField;
class View;
}

// Signs in with an account (the resident's phone number) and a password, and leads to the registration
// and password-reset pages. A sign-in here is stored with login type 0.
class PersonalCenterCommonLoginViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterCommonLoginViewController"; }

    void viewDidLoad() override;

    // Actions.
    void toLogin();
    void registerBtnClick();
    void findPwdBtnClick();

    void toLoginFromServer();
    void didReceiveLoginReply(const RecordList& list);

    std::shared_ptr<ui::TextField> UserName() const { return m_UserName; }
    std::shared_ptr<ui::TextField> UserPassword() const { return m_UserPassword; }
    std::shared_ptr<ui::View> registerView() const { return m_registerView; }
    std::shared_ptr<ui::Button> loginButton() const { return m_loginButton; }
    std::shared_ptr<ui::Button> findPwdButton() const { return m_findPwdButton; }

private:
    std::shared_ptr<ui::TextField> m_UserName;
    std::shared_ptr<ui::TextField> m_UserPassword;
    std::shared_ptr<ui::View> m_registerView;
    std::shared_ptr<ui::Button> m_loginButton;
    std::shared_ptr<ui::Button> m_findPwdButton;
};
