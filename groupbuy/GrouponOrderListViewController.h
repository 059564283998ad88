#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class GrouponTicket;

namespace ui {
class Button;
class View;
}

// "团购订单": an unfinished and a finished tab over a table of the resident's group-buy orders. The page
// never fetches on its own, so the table stays empty and the tabs only change colours;
// getGrouponOrderDataFromServer is there for whoever calls it (nothing while signed out).
class GrouponOrderListViewController : public BaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
public:
    std::string className() const override { return "GrouponOrderListViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void clickUnFinishedBtn();
    void clickFinishedBtn();
    void getGrouponOrderDataFromServer();

    const std::vector<std::shared_ptr<GrouponTicket>>& grouponOrderArray() const { return m_grouponOrderArray; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Button> grouponOrderUnFinishedBtn() const { return m_unFinishedBtn; }
    std::shared_ptr<ui::Button> grouponOrderFinishedBtn() const { return m_finishedBtn; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override { return 70; }
    double heightForFooterInSection(ui::TableView&, int section) override { return 20; }
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;

private:
    std::shared_ptr<GrouponOrderListViewController> self();
    void selectTab(bool finished);

    std::vector<std::shared_ptr<GrouponTicket>> m_grouponOrderArray;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_grouponOrderHeaderBgView;
    std::shared_ptr<ui::Button> m_unFinishedBtn;
    std::shared_ptr<ui::Button> m_finishedBtn;
};
