/*
 * Builds the account-and-password sign-in page and sends its sign-in to the server. viewDidLoad
 * lays out a two-field group, the sign-in button, the forgotten-password link and a register item
 * on the navigation bar. A tap on sign-in goes through toLogin to toLoginFromServer. The server's
 * list reply comes back to didReceiveLoginReply, which replaces the app delegate's user list,
 * stores the sign-in with login type 0 and pops back to the navigation root.
 */
#include "account/signin/PersonalCenterCommonLoginViewController.h"

#include "account/AccountForm.h"
#include "account/signin/PersonalCenterFindPwdViewController.h"
#include "account/signin/PersonalCenterRegisterViewController.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <utility>

void PersonalCenterCommonLoginViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("登录");

    auto root = view();
    double width = ui::Window::screenSize().width;
    std::weak_ptr<PersonalCenterCommonLoginViewController> weak
        = std::static_pointer_cast<PersonalCenterCommonLoginViewController>(shared_from_this());
    // on turns a member-function pointer into a control action. Each action holds only the weak
    // reference, so the buttons kept by the view do not keep the page alive, and a tap after the
    // page is freed is dropped.
    auto on = [weak](void (PersonalCenterCommonLoginViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        };
    };

    auto group = AccountForm::makeGroup(15, 2);
    m_UserName = AccountForm::addField(*group, 0, "账号", "请输入手机号");
    m_UserName->setKeyboardType(ui::KeyboardType::NumberPad);
    m_UserPassword = AccountForm::addField(*group, 1, "密码", "请输入密码");
    m_UserPassword->setSecureTextEntry(true);
    root->addSubview(group);

    // The button sits 30 points under the field group and spans the screen less 15 on each side:
    // on a 375-wide screen, x is 15 and the width 345.
    m_loginButton = AccountForm::makePrimaryButton(ui::Rect(15, group->frame().maxY() + 30, width - 30, 44), "登录");
    m_loginButton->addAction(ui::ControlEvent::TouchUpInside, on(&PersonalCenterCommonLoginViewController::toLogin));
    root->addSubview(m_loginButton);

    // Right-aligned under the sign-in button: width - 95 plus its own width of 80 leaves a
    // 15-point margin on the right.
    m_findPwdButton
        = AccountForm::makeLinkButton(ui::Rect(width - 95, m_loginButton->frame().maxY() + 10, 80, 30), "忘记密码?");
    m_findPwdButton->addAction(
        ui::ControlEvent::TouchUpInside, on(&PersonalCenterCommonLoginViewController::findPwdBtnClick));
    root->addSubview(m_findPwdButton);

    // Bar items stand where their frames put them on the bar: this one at its right end.
    m_registerView = ui::make<ui::View>(ui::Rect(width - 58, 7, 50, 30));
    auto registerButton = ui::Button::make(ui::Rect(0, 0, 50, 30));
    registerButton->setTitle("注册", ui::Normal);
    registerButton->setTitleColor(ui::Color::rgb255(85, 85, 85), ui::Normal);
    registerButton->setTitleColor(AccountForm::orange(), ui::Highlighted);
    registerButton->titleLabel()->setFont(ui::Font::systemFont(16));
    registerButton->addAction(
        ui::ControlEvent::TouchUpInside, on(&PersonalCenterCommonLoginViewController::registerBtnClick));
    m_registerView->addSubview(registerButton);
    setNavBarItemRightView(m_registerView);

    ui::EndEditingTapGestureRecognizer::addTo(*root);
}

void PersonalCenterCommonLoginViewController::toLogin() { toLoginFromServer(); }

void PersonalCenterCommonLoginViewController::registerBtnClick()
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<PersonalCenterRegisterViewController>(), true);
}

void PersonalCenterCommonLoginViewController::findPwdBtnClick()
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<PersonalCenterFindPwdViewController>(), true);
}

void PersonalCenterCommonLoginViewController::toLoginFromServer()
{
    // The fields' text is sent as typed. The project id is added only when the user defaults hold
    // one.
    Parameters parameters { { "userAccount", m_UserName->text() }, { "passWord", m_UserPassword->text() } };
    if (auto project = foundation::UserDefaults::standard().string("projectId"))
        parameters.emplace_back("projectId", *project);
    // The reply handler holds a strong reference, so the page lives until the request answers,
    // unlike the weak button actions.
    auto page = std::static_pointer_cast<PersonalCenterCommonLoginViewController>(shared_from_this());
    getArrayFromServer(
        "rest/crmServiceInfo", "login", std::string("GET"), parameters, "list",
        [page](const RecordList& list) { page->didReceiveLoginReply(list); }, RequestFailure::toast());
}

void PersonalCenterCommonLoginViewController::didReceiveLoginReply(const RecordList& list)
{
    // The resident signed in before stays in the list until a sign-in comes: a refused, empty or failed one
    // leaves them signed in, as the stored sign-in says, rather than half signed out.
    bool replaced = false;
    // Each item must carry result "1". The first that does not shows an alert and stops, and items
    // before it stay applied. For a two-item reply whose second says "0", the first user is kept
    // and pushed, and the second only alerts.
    for (auto& item : list) {
        auto result = item.find("result");
        if (result == item.end() || result->second != "1") {
            Common::showNoticeAlertView("用户名或密码错误，请重新输入!");
            return;
        }
        auto user = BaseModel::fromDictionary<UserModel>(item);
        user->setLoginType(0);
        if (auto* app = Common::appDelegate()) {
            // std::exchange returns the old flag and sets it. So the list is cleared only before
            // the first accepted user, and later items in the same reply are appended.
            if (!std::exchange(replaced, true))
                app->userArray().clear();
            app->userArray().push_back(user);
        }
        // Stored with login type 0 even when no app delegate is found.
        LoginConfig::Instance().saveUserInfo(item, 0);
        // Back to the navigation root after each accepted item. With no navigation controller the
        // page stays where it is.
        if (auto* navigation = navigationController())
            navigation->popToRootViewController(true);
    }
}
