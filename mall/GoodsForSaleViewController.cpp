/*
 * Titles the page with the seller name, which must be set before viewDidLoad runs.
 */
#include "mall/GoodsForSaleViewController.h"

void GoodsForSaleViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle(m_sellerName);
}
