/*
 * Titles the parcel orders page after the base screen's load.
 */
#include "home/MyExpressViewController.h"

void MyExpressViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("快递订单");
}
