#pragma once

#include "app/BaseViewController.h"
#include "home/bills/BillListModel.h"
#include "platform/ui/RecordLoad.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Label;
class View;
}

// "物业缴费详情": a house's bill lines of the month current when the page loads, with the month's total and
// the part paid, summed in whole cents.
class BillDetailViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
public:
    std::string className() const override { return "BillDetailViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    const std::string& buildingId() const { return m_buildingId; }
    void setBuildingId(std::string buildingId) { m_buildingId = std::move(buildingId); }

    void initBasicDataInfo();
    void getBillDetailInfoFromServiceWithBuilding(const std::string& buildingId);
    void freshPage();

    const std::vector<std::shared_ptr<BillListModel>>& billDetailArray() const { return m_billDetailArray; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Label> totalCost() const { return m_totalCost; }
    std::shared_ptr<ui::Label> paidCost() const { return m_paidCost; }
    const ui::RecordLoad& recordLoad() const { return m_record; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::string m_buildingId;
    std::vector<std::shared_ptr<BillListModel>> m_billDetailArray;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_footerView;
    std::shared_ptr<ui::Label> m_totalCaption;
    std::shared_ptr<ui::Label> m_totalCost;
    std::shared_ptr<ui::Label> m_paidCost;
    // The month's bill: one that did not come is said in the page, never a bill of nothing.
    ui::RecordLoad m_record;
};
