#pragma once

#include "app/BaseViewController.h"
#include "home/bills/BuildingListModel.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// "选择地址": picks one of the charge system's houses. A tap chooses the row and tells selectBuilding its
// index; the page stays open. The first house starts chosen; an empty list chooses nothing.
class PropertyBillBuildingSelectViewController : public BaseViewController,
                                                 public ui::TableViewDataSource,
                                                 public ui::TableViewDelegate {
public:
    std::string className() const override { return "PropertyBillBuildingSelectViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void setBuildingList(std::vector<std::shared_ptr<BuildingListModel>> list) { m_buildingList = std::move(list); }
    std::function<void(size_t index)> selectBuilding;
    // None while the list is empty.
    std::optional<size_t> selBuildingindex() const { return m_selBuildingindex; }

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::vector<std::shared_ptr<BuildingListModel>> m_buildingList;
    std::optional<size_t> m_selBuildingindex;
    std::shared_ptr<ui::TableView> m_tableView;
};
