/*
 * Builds the password-reset page on the shared SMS-code form and sends the new password to the
 * server. viewDidLoad uses buildCodeForm's returned position to place the confirm button 30 points
 * below the form. It then uses the form's password field and view, which must exist by then.
 * clickCommit checks the account, the matching passwords and the code in that order, stopping at
 * the first failure with a toast, then posts resetPassWord. A reply of "1" pops the page; any
 * other reply toasts.
 */
#include "account/signin/PersonalCenterFindPwdViewController.h"

#include "account/AccountForm.h"
#include "app/Common.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

void PersonalCenterFindPwdViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("重置密码");

    double y = buildCodeForm() + 30;
    double width = ui::Window::screenSize().width;
    std::weak_ptr<PersonalCenterFindPwdViewController> weak
        = std::static_pointer_cast<PersonalCenterFindPwdViewController>(shared_from_this());
    m_password->setPlaceholder("请输入新密码");
    m_commitButton = AccountForm::makePrimaryButton(ui::Rect(15, y, width - 30, 44), "确定");
    m_commitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickCommit();
    });
    m_formView->addSubview(m_commitButton);
}

void PersonalCenterFindPwdViewController::clickCommit()
{
    if (m_userAccount->text().empty()) {
        Common::showBottomToast("请输入手机号码");
        return;
    }
    if (m_confirmPassword->text() != m_password->text()) {
        Common::showBottomToast("请输入相同的密码和验证码");
        return;
    }
    if (!codeMatches()) {
        Common::showBottomToast("请输入正确的验证码");
        return;
    }
    // The new password is not kept on the phone: nothing reads it back, and the sign-in record holds none.
    auto page = std::static_pointer_cast<PersonalCenterFindPwdViewController>(shared_from_this());
    getStringFromServer(
        "rest/crmServiceInfo", "resetPassWord", std::string("POST"),
        { { "userAccount", m_userAccount->text() }, { "newPassWord", m_password->text() } },
        [page](std::optional<std::string> reply) {
            // An empty optional also differs from "1", so a missing reply counts as a failure.
            if (reply != "1") {
                Common::showBottomToast("重置密码失败，请稍后重试");
                return;
            }
            if (auto* navigation = page->navigationController())
                navigation->popViewController(true);
        },
        RequestFailure::toast());
}
