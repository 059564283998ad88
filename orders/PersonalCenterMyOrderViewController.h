#pragma once

#include "app/BaseViewController.h"

#include <cstdint>
#include <string>

// The resident's orders: goods orders for type 0, service orders for type 1. The lists come later.
class PersonalCenterMyOrderViewController : public BaseViewController {
public:
    PersonalCenterMyOrderViewController();

    std::string className() const override { return "PersonalCenterMyOrderViewController"; }

    int64_t orderType() const { return m_orderType; }
    // Also names the page after the kind of orders it lists.
    void setOrderType(int64_t type);

    static std::string titleForOrderType(int64_t type);

private:
    int64_t m_orderType { 0 };
};
