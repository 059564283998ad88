/*
 * Declares the houses menu controller, which serves as its own table data source and delegate. The
 * row count is the size of m_tableData, and selectRow is public, so a row's action can also run
 * without a tap.
 */
#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The houses menu ("房屋租售"): houses for rent, houses for sale, and publishing a house for a signed-in
// resident.
class HousesServicesHouseAgencyViewController : public BaseViewController,
                                                public ui::TableViewDataSource,
                                                public ui::TableViewDelegate {
public:
    std::string className() const override { return "HousesServicesHouseAgencyViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // Icon image name and label of each row.
    const std::vector<std::pair<std::string, std::string>>& tableData() const { return m_tableData; }
    void selectRow(int row);

    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(m_tableData.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    const std::shared_ptr<ui::TableView>& table() const { return m_table; }

private:
    // selectRow relies on this order: index 0 rent, 1 buy, 2 publish. Reordering or inserting rows
    // changes which page each tap opens.
    std::vector<std::pair<std::string, std::string>> m_tableData { { "HouseServiceHouseRent", "租房" },
        { "HouseServiceHouseSell", "买房" }, { "HouseServiceHouseDispatch", "发布房源" } };
    std::shared_ptr<ui::TableView> m_table;
};
