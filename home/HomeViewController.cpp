#include "home/HomeViewController.h"

#include "platform/ui/TabBarController.h"

void HomeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("首页");
}

void HomeViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The base screen hides the tab bar; a tab's root screen shows it again.
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}
