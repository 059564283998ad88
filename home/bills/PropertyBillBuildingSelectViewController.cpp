/*
 * Lists the houses given by setBuildingList as BuildingSelectTableViewCell rows, each showing the
 * house's buildAddress; the page is its own data source and delegate. The table is filled and the
 * first row chosen only in viewDidLoad, so the list has to be set before the view loads. A tap
 * records the row's index and passes it to selectBuilding.
 */
#include "home/bills/PropertyBillBuildingSelectViewController.h"

#include "app/Common.h"
#include "home/bills/BuildingSelectTableViewCell.h"
#include "platform/ui/Label.h"

void PropertyBillBuildingSelectViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("选择地址");
    setNavBarLeftItemAsBackArrow();
    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    auto self = std::static_pointer_cast<PropertyBillBuildingSelectViewController>(shared_from_this());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    // The registered factory lets dequeue build rows through make(), which creates the label the
    // data source writes into.
    m_tableView->registerCell(BuildingSelectTableViewCell::ReuseIdentifier, [] { return BuildingSelectTableViewCell::make(); });
    view()->insertSubview(m_tableView, 0);
    m_tableView->reloadData();
    // The first row is chosen both in the model and in the table, so its check mark shows.
    // selectBuilding is not called for this default choice.
    if (!m_buildingList.empty()) {
        m_selBuildingindex = 0;
        m_tableView->selectRowAtIndexPath(ui::IndexPath { 0, 0 }, true, ui::TableViewScrollPosition::Top);
    }
}

void PropertyBillBuildingSelectViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

int PropertyBillBuildingSelectViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_buildingList.size());
}

std::shared_ptr<ui::TableViewCell> PropertyBillBuildingSelectViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<BuildingSelectTableViewCell>(
        table.dequeueReusableCellWithIdentifier(BuildingSelectTableViewCell::ReuseIdentifier));
    // A fallback in case dequeue gives back no BuildingSelectTableViewCell.
    if (!cell)
        cell = BuildingSelectTableViewCell::make();
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_buildingList.size()))
        cell->text()->setText(Common::vaildString(m_buildingList[static_cast<size_t>(indexPath.row)]->buildAddress));
    return cell;
}

double PropertyBillBuildingSelectViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return BuildingSelectTableViewCell::Height;
}

void PropertyBillBuildingSelectViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Taps outside the list are ignored, leaving the choice as it was.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_buildingList.size()))
        return;
    m_selBuildingindex = static_cast<size_t>(indexPath.row);
    // selectBuilding is optional; the index is recorded even when it is unset.
    if (selectBuilding)
        selectBuilding(*m_selBuildingindex);
}
