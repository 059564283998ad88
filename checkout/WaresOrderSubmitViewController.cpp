/*
 * Base set-up, then the order-confirmation title.
 */
#include "checkout/WaresOrderSubmitViewController.h"

void WaresOrderSubmitViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("确认订单");
}
