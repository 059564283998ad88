#pragma once

#include "app/BaseViewController.h"
#include "app/ShopCartModel.h"

#include <cstdint>
#include <vector>

// The confirm-order page as the cart opens it: the cart's seller sections (every line, ticked or not), all
// its lines (goods, then services) and the amount of the ticked goods. A placeholder: it keeps what it is
// given and shows its title; the ordering itself comes with the order pages.
class ConfirmOrderViewController : public BaseViewController {
public:
    std::string className() const override { return "ConfirmOrderViewController"; }

    void viewDidLoad() override;

    const std::vector<ShopCartModel::List>& cartGoodsArray() const { return m_cartGoodsArray; }
    void setCartGoodsArray(std::vector<ShopCartModel::List> sections) { m_cartGoodsArray = std::move(sections); }
    const ShopCartModel::List& cartArray() const { return m_cartArray; }
    void setCartArray(ShopCartModel::List lines) { m_cartArray = std::move(lines); }
    double totalVal() const { return m_totalVal; }
    void setTotalVal(double yuan) { m_totalVal = yuan; }

private:
    std::vector<ShopCartModel::List> m_cartGoodsArray;
    ShopCartModel::List m_cartArray;
    double m_totalVal { 0 };
};
