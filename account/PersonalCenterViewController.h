#pragma once

#include "app/BaseViewController.h"

#include <memory>

namespace ui {
class Button;
}

// The personal centre, tab "我" of the tab shell and the sign-in root when WeChat is not installed. While
// nobody is signed in (the app delegate's user list is empty) it offers "登录"; the phone sign-in and the
// signed-in menu come later.
class PersonalCenterViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Shows what fits who is signed in.
    void initView();

    std::shared_ptr<ui::Button> loginButton() const { return m_loginButton; }

private:
    std::shared_ptr<ui::Button> m_loginButton;
};
