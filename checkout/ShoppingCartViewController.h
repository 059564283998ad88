#pragma once

#include "app/BaseViewController.h"

#include <cstdint>

// The shopping cart. Opened with from-type 1 it is a pushed page (back arrow, no tab bar); with any other
// value a tab page with the tab bar shown. Its lines come later.
class ShoppingCartViewController : public BaseViewController {
public:
    std::string className() const override { return "ShoppingCartViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int64_t eFromType() const { return m_eFromType; }
    void setEFromType(int64_t type) { m_eFromType = type; }
    bool isPushedPage() const { return m_eFromType == 1; }

private:
    int64_t m_eFromType { 0 };
};
