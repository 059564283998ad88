#include "orders/PersonalCenterMyOrderViewController.h"

PersonalCenterMyOrderViewController::PersonalCenterMyOrderViewController() { setTitle(titleForOrderType(m_orderType)); }

void PersonalCenterMyOrderViewController::setOrderType(int64_t type)
{
    m_orderType = type;
    setTitle(titleForOrderType(type));
}

std::string PersonalCenterMyOrderViewController::titleForOrderType(int64_t type)
{
    return type == 1 ? "服务订单" : "实物订单";
}
