/*
 * Builds the page's two-field account form and sets its login type to 1 on load, over the member's
 * initial 0; nothing here sends the form.
 */
#include "account/signin/PersonalCenterWeiXinLoginViewController.h"

#include "account/AccountForm.h"
#include "platform/ui/TextField.h"

void PersonalCenterWeiXinLoginViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("微信登录");
    m_loginType = 1;

    auto group = AccountForm::makeGroup(15, 2);
    m_userName = AccountForm::addField(*group, 0, "账号", "请输入账号");
    m_userPwd = AccountForm::addField(*group, 1, "密码", "请输入密码");
    m_userPwd->setSecureTextEntry(true);
    view()->addSubview(group);
}
