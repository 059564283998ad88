#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GrouponTicket;

namespace ui {
class Button;
class View;
}

// "我的团购券": the resident's group-buy orders with their tickets, one section per order, in a paid and an
// unpaid tab, ten orders a page behind pull-to-refresh and load-more. An order's head or any of its tickets
// opens the order's detail.
//
// Every load is numbered and only the answer to the latest counts, so a late answer of the other tab changes
// nothing; nothing is fetched while signed out.
class MyCouponsViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    std::string className() const override { return "MyCouponsViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void getCouponsFromServer();
    void refreshList();
    void loadMore();
    // The tabs' action: "1" paid, "0" unpaid.
    void payBtnClickHandler(const std::string& payStatus);
    void openOrder(const std::shared_ptr<GrouponTicket>& order);

    const std::vector<std::shared_ptr<GrouponTicket>>& couponsList() const { return m_couponsList; }
    const std::string& payStatus() const { return m_payStatus; }
    int64_t pageNum() const { return m_pageNum; }
    int64_t perSize() const { return m_perSize; }
    std::shared_ptr<ui::TableView> table() const { return m_table; }
    std::shared_ptr<ui::Button> payedBtn() const { return m_payedBtn; }
    std::shared_ptr<ui::Button> unpayBtn() const { return m_unpayBtn; }

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<MyCouponsViewController> self();
    void endRefreshing();

    std::vector<std::shared_ptr<GrouponTicket>> m_couponsList;
    std::string m_payStatus { "1" };
    int64_t m_pageNum { 1 };
    int64_t m_perSize { 10 };
    uint64_t m_loadNumber { 0 };
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_headerSelectorView;
    std::shared_ptr<ui::Button> m_payedBtn;
    std::shared_ptr<ui::Button> m_unpayBtn;
};
