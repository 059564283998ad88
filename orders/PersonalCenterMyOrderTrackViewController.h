#pragma once

#include "app/BaseViewController.h"
#include "app/OrderTrackHeader.h"
#include "app/OrderTrackModel.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Label;
}

// "订单跟踪": an order's number and state over the handling steps the server reports, fetched once.
class PersonalCenterMyOrderTrackViewController : public BaseViewController,
                                                 public ui::TableViewDataSource,
                                                 public ui::TableViewDelegate {
public:
    std::string className() const override { return "PersonalCenterMyOrderTrackViewController"; }

    // Order id, order number, state text and kind (0 goods, 1 services); before the page loads.
    void initData(const std::string& orderId, const std::string& orderNum, const std::string& orderState, int orderType);

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void initBasicDataInfo();
    void getDataFromServer();

    // A step's row: 120 points for text under 20 points high, else its height + 70.
    static double rowHeightForText(const std::string& trackDesc);

    const std::string& orderId() const { return m_orderId; }
    int orderType() const { return m_orderType; }
    const std::vector<std::shared_ptr<OrderTrackModel>>& orderTracks() const { return m_orderTracks; }
    std::shared_ptr<ui::Label> idLabel() const { return m_header ? m_header->numberLabel() : nullptr; }
    std::shared_ptr<ui::Label> statusLabel() const { return m_header ? m_header->stateLabel() : nullptr; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<PersonalCenterMyOrderTrackViewController> self();

    std::string m_orderId, m_orderNum, m_orderState;
    int m_orderType { 0 };
    std::vector<std::shared_ptr<OrderTrackModel>> m_orderTracks;
    std::optional<OrderTrackHeader> m_header;
    std::shared_ptr<ui::TableView> m_tableView;
};
