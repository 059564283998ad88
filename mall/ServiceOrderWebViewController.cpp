/*
 * Titles the service orders page after the base page has loaded.
 */
#include "mall/ServiceOrderWebViewController.h"

void ServiceOrderWebViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("服务订单");
}
