#include "home/HouseKeepViewController.h"

#include "platform/ui/TabBarController.h"

void HouseKeepViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("管家");
}

void HouseKeepViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The base screen hides the tab bar; a tab's root screen shows it again.
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}
