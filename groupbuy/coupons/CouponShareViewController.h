#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class GrouponShop;
class GrouponTicket;
class ticketModel;

namespace ui {
class Button;
}

// "优惠券分享": the tickets of one group-buy order and the shops where they can be used, each ticked or
// unticked by a tap, above a "分享给好友" button that only collects the choice: sharing itself does nothing.
class CouponShareViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    std::string className() const override { return "CouponShareViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    std::shared_ptr<GrouponTicket> order() const { return m_order; }
    void setOrder(std::shared_ptr<GrouponTicket> order) { m_order = std::move(order); }

    void shareButtonClicked() { }

    const std::vector<std::shared_ptr<GrouponShop>>& addressArray() const { return m_addressArray; }
    const std::vector<std::shared_ptr<ticketModel>>& selectTickets() const { return m_selectTickets; }
    const std::vector<std::shared_ptr<GrouponShop>>& selectAddress() const { return m_selectAddress; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Button> shareButton() const { return m_shareButton; }

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int) override { return 20; }
    double heightForFooterInSection(ui::TableView&, int) override { return 0.01; }
    // A tap ticks the row, or unticks it when it was ticked.
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<CouponShareViewController> self();
    void getShopsFromServer();
    const std::vector<std::shared_ptr<ticketModel>>& tickets() const;

    std::shared_ptr<GrouponTicket> m_order;
    std::vector<std::shared_ptr<GrouponShop>> m_addressArray;
    std::vector<std::shared_ptr<ticketModel>> m_selectTickets;
    std::vector<std::shared_ptr<GrouponShop>> m_selectAddress;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_shareButton;
};
