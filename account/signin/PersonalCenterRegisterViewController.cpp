/*
 * Builds the registration page on the shared SMS-code form: an agreement check box that starts
 * ticked, its note, and a register button 44 points below the box. registerAccount checks the
 * matching passwords, then the box, then the code. Only then does it post the account and
 * password. A reply of "1" pops the page; anything else toasts. Each control's action holds the
 * page weakly.
 */
#include "account/signin/PersonalCenterRegisterViewController.h"

#include "account/AccountForm.h"
#include "app/Common.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

void PersonalCenterRegisterViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("注册");

    double y = buildCodeForm() + 14;
    double width = ui::Window::screenSize().width;
    std::weak_ptr<PersonalCenterRegisterViewController> weak
        = std::static_pointer_cast<PersonalCenterRegisterViewController>(shared_from_this());

    // buildCodeForm's returned position plus 14 places the row. The note starts at x 38, just past
    // the 24-wide box at x 12.
    m_checkBox = AccountForm::makeCheckBox(ui::Rect(12, y, 24, 24), "checkBoxNO", "checkBoxOK");
    m_checkBox->setSelected(true);
    m_checkBox->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->checkBoxClick();
    });
    m_formView->addSubview(m_checkBox);
    m_formView->addSubview(AccountForm::makeNote(ui::Rect(38, y, width - 50, 24), "我已阅读并同意用户注册协议"));

    m_registerButton = AccountForm::makePrimaryButton(ui::Rect(15, y + 44, width - 30, 44), "注册");
    m_registerButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->registerAccount();
    });
    m_formView->addSubview(m_registerButton);
}

// Only toggles the box; registerAccount reads its selected state as the agreement.
void PersonalCenterRegisterViewController::checkBoxClick() { m_checkBox->setSelected(!m_checkBox->isSelected()); }

void PersonalCenterRegisterViewController::registerAccount()
{
    if (m_password->text() != m_confirmPassword->text()) {
        Common::showBottomToast("请输入相同的密码和验证码");
        return;
    }
    // An unticked box stops here without any message, unlike the other checks.
    if (!m_checkBox->isSelected())
        return;
    if (!codeMatches()) {
        Common::showBottomToast("请输入正确的验证码");
        return;
    }
    auto page = std::static_pointer_cast<PersonalCenterRegisterViewController>(shared_from_this());
    getStringFromServer(
        "rest/crmServiceInfo", "register", std::string("POST"),
        { { "userAccount", m_userAccount->text() }, { "passWord", m_password->text() } },
        [page](std::optional<std::string> reply) {
            if (reply != "1") {
                Common::showBottomToast("注册失败，请稍后重试");
                return;
            }
            if (auto* navigation = page->navigationController())
                navigation->popViewController(true);
        },
        RequestFailure::toast());
}
