/*
 * Sets the property payment page's title once the base view has loaded.
 */
#include "home/PropertyBillWebViewController.h"

void PropertyBillWebViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("物业缴费");
}
