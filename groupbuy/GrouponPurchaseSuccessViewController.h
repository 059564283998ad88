#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

class GrouponTicket;

namespace ui {
class Button;
class View;
}

// "购买成功": the tickets of a paid group-buy order, one row each, with a way on to the resident's tickets
// and one back to the group-buy list to go on buying.
class GrouponPurchaseSuccessViewController : public BaseViewController,
                                             public ui::TableViewDataSource,
                                             public ui::TableViewDelegate {
public:
    std::string className() const override { return "GrouponPurchaseSuccessViewController"; }

    std::shared_ptr<GrouponTicket> grouponTicket() const { return m_grouponTicket; }
    void setGrouponTicket(std::shared_ptr<GrouponTicket> ticket) { m_grouponTicket = std::move(ticket); }
    std::shared_ptr<ui::ViewController> groupBuyListVC() const { return m_groupBuyListVC.lock(); }
    void setGroupBuyListVC(const std::shared_ptr<ui::ViewController>& page) { m_groupBuyListVC = page; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void goToMyGroupons();
    // Back to the group-buy list when it is still on the navigation stack; otherwise nothing.
    void goToContinueBuy();

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Button> myGrouponsBtn() const { return m_myGrouponsBtn; }
    std::shared_ptr<ui::Button> continueBuyBtn() const { return m_continueBuyBtn; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<GrouponPurchaseSuccessViewController> self();

    std::shared_ptr<GrouponTicket> m_grouponTicket;
    std::weak_ptr<ui::ViewController> m_groupBuyListVC;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_footerView;
    std::shared_ptr<ui::Button> m_myGrouponsBtn;
    std::shared_ptr<ui::Button> m_continueBuyBtn;
};
