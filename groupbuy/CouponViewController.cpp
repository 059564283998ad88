/*
 * Titles the coupon page and routes its back arrow to the base one-page return or, when flagged,
 * to the stack's root.
 */
#include "groupbuy/CouponViewController.h"

#include "platform/ui/NavigationController.h"

void CouponViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我的优惠券");
    setNavBarLeftItemAsBackArrow();
}

void CouponViewController::navBarLeftItemBackBtnClick()
{
    if (!m_leftBtnBackToRoot) {
        BaseViewController::navBarLeftItemBackBtnClick();
        return;
    }
    // With no navigation controller, the tap does nothing.
    if (auto* navigation = navigationController())
        navigation->popToRootViewController(true);
}
