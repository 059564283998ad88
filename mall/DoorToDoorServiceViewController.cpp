#include "mall/DoorToDoorServiceViewController.h"

#include "platform/ui/TabBarController.h"

void DoorToDoorServiceViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("到家");
}

void DoorToDoorServiceViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The base screen hides the tab bar; a tab's root screen shows it again.
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}
