#pragma once

#include "app/BaseViewController.h"

#include <cstdint>

// The resident's orders: goods orders for type 0, service orders for type 1. The lists come later.
class PersonalCenterMyOrderViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterMyOrderViewController"; }

    int64_t orderType() const { return m_orderType; }
    void setOrderType(int64_t type) { m_orderType = type; }

private:
    int64_t m_orderType { 0 };
};
