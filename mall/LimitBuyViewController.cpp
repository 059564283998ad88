/*
 * Titles the flash-sale page once the base page has loaded its view.
 */
#include "mall/LimitBuyViewController.h"

void LimitBuyViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("限时抢");
}
