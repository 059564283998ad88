/*
 * Titles the payment orders page after the base screen's load.
 */
#include "home/MyPropertyBillViewController.h"

void MyPropertyBillViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("缴费订单");
}
