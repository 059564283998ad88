/*
 * Gives the confirm-order page a back arrow and its title.
 */
#include "checkout/ConfirmOrderViewController.h"

void ConfirmOrderViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("提交订单");
}
