/*
 * Builds the change-password page and posts the change to the server. The page has three secure
 * fields, each closing its keyboard on Done, and a confirm button. The page itself is every
 * field's delegate, held through an aliasing shared pointer, while the button's action holds it
 * weakly. clickCommit checks the fields locally, then sends the stored account with the old and
 * new passwords. A reply of "1" pops the page; any other reply toasts.
 */
#include "account/signin/PersonalCenterModPwdViewController.h"

#include "account/AccountForm.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

void PersonalCenterModPwdViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("修改密码");

    double width = ui::Window::screenSize().width;
    auto group = AccountForm::makeGroup(15, 3);
    m_oldPwd = AccountForm::addField(*group, 0, "原密码", "请输入原密码");
    m_password = AccountForm::addField(*group, 1, "新密码", "请输入新密码");
    m_confirmPassword = AccountForm::addField(*group, 2, "确认密码", "请再次输入新密码");
    // The aliasing constructor shares the page's ownership count while pointing at its delegate
    // base. So a field holding the delegate keeps the whole page alive, and the pointer never
    // outlives the page.
    std::shared_ptr<ui::TextFieldDelegate> delegate(shared_from_this(), static_cast<ui::TextFieldDelegate*>(this));
    for (auto& field : { m_oldPwd, m_password, m_confirmPassword }) {
        field->setSecureTextEntry(true);
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setDelegate(delegate);
    }
    view()->addSubview(group);

    std::weak_ptr<PersonalCenterModPwdViewController> weak
        = std::static_pointer_cast<PersonalCenterModPwdViewController>(shared_from_this());
    m_commitButton = AccountForm::makePrimaryButton(ui::Rect(15, group->frame().maxY() + 30, width - 30, 44), "确定");
    m_commitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickCommit();
    });
    view()->addSubview(m_commitButton);
}

bool PersonalCenterModPwdViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void PersonalCenterModPwdViewController::clickCommit()
{
    auto oldPassword = m_oldPwd->text();
    auto newPassword = m_password->text();
    // All three fields must be filled and the two new ones equal. For old "a", new "b" and confirm
    // "c", the alert shows and nothing is sent.
    if (oldPassword.empty() || newPassword.empty() || m_confirmPassword->text().empty()
        || newPassword != m_confirmPassword->text()) {
        Common::showNoticeAlertView("请填写完整信息并且保证新密码和确认密码一致");
        return;
    }
    // The server compares the old password; the phone keeps none to compare with, nor the new one.
    auto page = std::static_pointer_cast<PersonalCenterModPwdViewController>(shared_from_this());
    getStringFromServer(
        "rest/crmServiceInfo", "editPassWord", std::string("POST"),
        {
            { "userAccount", LoginConfig::Instance().userAccount() },
            { "oldPassWord", oldPassword },
            { "newPassWord", newPassword },
        },
        [page](std::optional<std::string> reply) {
            // An empty optional also differs from "1", so a request that returns no string is
            // shown as a failed change.
            if (reply != "1") {
                Common::showBottomToast("修改密码失败，请确认原密码是否正确");
                return;
            }
            if (auto* navigation = page->navigationController())
                navigation->popViewController(true);
        },
        RequestFailure::toast());
}
