#include "groupbuy/GrouponOrderSubmitViewController.h"

#include "groupbuy/GrouponOrder.h"

void GrouponOrderSubmitViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("提交订单");
}
