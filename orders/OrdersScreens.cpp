#include "orders/OrdersScreens.h"

#include "app/Screens.h"
#include "orders/PersonalCenterMyOrderViewController.h"

void registerOrdersScreens()
{
    Screens::shared().myOrders = [](int orderType) {
        auto page = std::make_shared<PersonalCenterMyOrderViewController>();
        page->setOrderType(orderType);
        return page;
    };
}
