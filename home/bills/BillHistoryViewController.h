/*
 * Declares the payment history page, which keeps its building, the fetched records and its table,
 * and acts as its own table data source and delegate. setBuildingId must be called before the view
 * loads, because viewDidLoad sends the request with m_buildingId at once.
 */
#pragma once

#include "app/BaseViewController.h"
#include "home/bills/PaymentHistoryModel.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

// "缴费历史": a house's payment records, fetched once when the page loads.
class BillHistoryViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    std::string className() const override { return "BillHistoryViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    const std::string& buildingId() const { return m_buildingId; }
    void setBuildingId(std::string buildingId) { m_buildingId = std::move(buildingId); }

    void initBasicDataInfo();
    // Can be called again, as the retry does. When records are already shown, no asking state is
    // shown.
    void getBillHistoryListInfoFromServerForBuildingId(const std::string& buildingId);

    const std::vector<std::shared_ptr<PaymentHistoryModel>>& billHistoryArray() const { return m_billHistoryArray; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    // Sent as it is. An empty one is not refused.
    std::string m_buildingId;
    // Replaced whole on each successful reply.
    std::vector<std::shared_ptr<PaymentHistoryModel>> m_billHistoryArray;
    // Null until viewDidLoad; layout checks for that.
    std::shared_ptr<ui::TableView> m_tableView;
};
