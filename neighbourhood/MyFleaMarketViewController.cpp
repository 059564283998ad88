/*
 * Gives the resident's flea-market posts page its title once the base view has loaded; nothing
 * more happens here.
 */
#include "neighbourhood/MyFleaMarketViewController.h"

void MyFleaMarketViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我的跳蚤市场");
}
