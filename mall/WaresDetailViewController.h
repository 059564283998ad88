#pragma once

#include "app/BaseViewController.h"

#include <cstdint>
#include <string>

// The goods detail page. It keeps the id of the goods to show; loading and showing it comes later.
class WaresDetailViewController : public BaseViewController {
public:
    std::string className() const override { return "WaresDetailViewController"; }

    const std::string& waresId() const { return m_waresId; }
    void setWaresId(const std::string& waresId) { m_waresId = waresId; }
    // 0 when opened from outside the cart (its cart button then opens a new cart), 1 from the cart.
    int64_t efromType() const { return m_efromType; }
    void setEfromType(int64_t type) { m_efromType = type; }

private:
    std::string m_waresId;
    int64_t m_efromType { 0 };
};
