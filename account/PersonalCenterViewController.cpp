/*
 * Shows the "登录" button only while there is no app delegate or its user list is empty. The check
 * runs once at load and again on every appearance, so a sign-in or sign-out made on another screen
 * shows when this tab comes back.
 */
#include "account/PersonalCenterViewController.h"

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "platform/ui/Button.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

void PersonalCenterViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我");
    setHidesBottomBarWhenPushed(false);

    double width = ui::Window::screenSize().width;
    m_loginButton = ui::Button::make(ui::Rect(40, 160, width - 80, 44));
    m_loginButton->setTitle("登录", ui::Normal);
    m_loginButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_loginButton->setBackgroundColor(ui::Color::rgb255(245, 164, 37));
    m_loginButton->setCornerRadius(5);
    // Starts hidden; initView decides right after.
    m_loginButton->setHidden(true);
    view()->addSubview(m_loginButton);
    initView();
}

void PersonalCenterViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Shows the tab bar again on each appearance, whatever the previous screen left.
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}

void PersonalCenterViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    initView();
}

void PersonalCenterViewController::initView()
{
    auto* app = Common::appDelegate();
    // A missing app delegate counts as signed out.
    bool signedOut = !app || app->userArray().empty();
    m_loginButton->setHidden(!signedOut);
}
