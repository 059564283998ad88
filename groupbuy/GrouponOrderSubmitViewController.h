#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

class GrouponOrder;

// "提交订单" for a group-buy deal. For now it only keeps what the list and detail pages hand over (the deal
// with the price of one ticket, and the list page to return to after the purchase); counting, coupons,
// submission and payment come later.
class GrouponOrderSubmitViewController : public BaseViewController {
public:
    std::string className() const override { return "GrouponOrderSubmitViewController"; }

    void viewDidLoad() override;

    std::shared_ptr<GrouponOrder> gpOrder() const { return m_gpOrder; }
    void setGpOrder(std::shared_ptr<GrouponOrder> order) { m_gpOrder = std::move(order); }
    std::shared_ptr<ui::ViewController> groupBuyListVC() const { return m_groupBuyListVC.lock(); }
    void setGroupBuyListVC(const std::shared_ptr<ui::ViewController>& page) { m_groupBuyListVC = page; }

private:
    std::shared_ptr<GrouponOrder> m_gpOrder;
    std::weak_ptr<ui::ViewController> m_groupBuyListVC;
};
