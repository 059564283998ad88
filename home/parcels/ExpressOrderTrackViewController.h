/*
 * Declares the parcel-tracking page, which is both its table's data source and its delegate. The
 * caller creates it, sets the parcel with setExpressOrderModel and pushes it; loading fills the
 * header and requests the steps. The header exists only after viewDidLoad, so orderId and
 * orderStatus return null before then.
 */
#pragma once

#include "app/BaseViewController.h"
#include "app/OrderTrackHeader.h"
#include "app/OrderTrackModel.h"
#include "home/parcels/ExpressOrderModel.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Label;
}

// "订单跟踪": a parcel's id and state over the list of its tracking steps.
class ExpressOrderTrackViewController : public BaseViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
public:
    std::string className() const override { return "ExpressOrderTrackViewController"; }

    // The parcel to track; set before the page loads.
    const std::shared_ptr<ExpressOrderModel>& expressOrderModel() const { return m_expressOrderModel; }
    void setExpressOrderModel(std::shared_ptr<ExpressOrderModel> model) { m_expressOrderModel = std::move(model); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void setExpressOrderStatus(const std::optional<std::string>& code);
    void getExpressOrderTrackDataFromServer();

    // A step's row height: 70 for a description under 20 points high, else its height + 50.
    static double rowHeightForDescription(const std::string& trackDesc);

    const std::vector<std::shared_ptr<OrderTrackModel>>& orderTrackList() const { return m_orderTrackList; }
    std::shared_ptr<ui::Label> orderId() const { return m_header ? m_header->numberLabel() : nullptr; }
    std::shared_ptr<ui::Label> orderStatus() const { return m_header ? m_header->stateLabel() : nullptr; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    // This page as a shared pointer, used to hand it to the table and to the request callbacks.
    std::shared_ptr<ExpressOrderTrackViewController> self();
    void initBasicDataInfo();

    // Read by initBasicDataInfo at load, and by each track request for the parcel's id.
    std::shared_ptr<ExpressOrderModel> m_expressOrderModel;
    // Replaced whole by each answer; row i of the table shows step i.
    std::vector<std::shared_ptr<OrderTrackModel>> m_orderTrackList;
    // Empty until viewDidLoad emplaces it; the header's labels live inside it.
    std::optional<OrderTrackHeader> m_header;
    std::shared_ptr<ui::TableView> m_tableView;
};
