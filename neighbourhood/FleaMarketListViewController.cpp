/*
 * Sets the flea-market list page's title after the base setup.
 */
#include "neighbourhood/FleaMarketListViewController.h"

void FleaMarketListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("物品列表");
}
