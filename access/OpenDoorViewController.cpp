#include "access/OpenDoorViewController.h"

#include "platform/ui/TabBarController.h"

void OpenDoorViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("开门");
}

void OpenDoorViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The base screen hides the tab bar; a tab's root screen shows it again.
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}
