#pragma once

#include "app/BaseViewController.h"

#include <cstdint>
#include <memory>

namespace ui {
class TextField;
}

// An empty WeChat sign-in form that nothing in the app opens: it carries the login type 1 and two fields,
// and its commit does nothing.
class PersonalCenterWeiXinLoginViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterWeiXinLoginViewController"; }

    void viewDidLoad() override;
    void toCommit() { }

    int64_t loginType() const { return m_loginType; }
    void setLoginType(int64_t type) { m_loginType = type; }
    std::shared_ptr<ui::TextField> userName() const { return m_userName; }
    std::shared_ptr<ui::TextField> userPwd() const { return m_userPwd; }

private:
    int64_t m_loginType { 0 };
    std::shared_ptr<ui::TextField> m_userName;
    std::shared_ptr<ui::TextField> m_userPwd;
};
