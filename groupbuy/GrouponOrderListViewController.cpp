#include "groupbuy/GrouponOrderListViewController.h"

void GrouponOrderListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("团购订单");
}
