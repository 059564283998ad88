/*
 * Gives the tickets page its title after the base page loads, and adds no other content.
 */
#include "groupbuy/MyCouponsViewController.h"

void MyCouponsViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我的团购券");
}
