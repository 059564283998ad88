/*
 * Sets the cart's title and picks its chrome. A pushed cart (from-type 1) gets a back arrow; a tab
 * cart shows the tab bar each time it appears.
 */
#include "checkout/ShoppingCartViewController.h"

#include "platform/ui/TabBarController.h"

void ShoppingCartViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("购物车");
    if (isPushedPage())
        setNavBarLeftItemAsBackArrow();
    else
        setHidesBottomBarWhenPushed(false);
}

void ShoppingCartViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (isPushedPage())
        return;
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}
