/*
 * Lists four fixed category names in a table that fills the view, with the controller acting as
 * both data source and delegate. Rows reuse FilterTableViewCell, registered under one identifier.
 * A tap on a row sends that name to the weakly held delegate, if it still exists, and then pops
 * back.
 */
#include "mall/stores/FilterViewController.h"

#include "mall/stores/FilterTableViewCell.h"
#include "platform/ui/NavigationController.h"

void FilterViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("筛选");
    setNavBarLeftItemAsBackArrow();
    m_filterDataArray = { "男装", "女装", "美容护肤", "箱包装饰" };
    // shared_from_this requires the controller to be held by a shared_ptr before viewDidLoad runs.
    auto self = std::static_pointer_cast<FilterViewController>(shared_from_this());
    m_tableView = ui::make<ui::TableView>(view()->bounds());
    m_tableView->registerCell("FilterTableViewCell", [] { return FilterTableViewCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(m_tableView);
}

void FilterViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

int FilterViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_filterDataArray.size());
}

std::shared_ptr<ui::TableViewCell> FilterViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<FilterTableViewCell>(table.dequeueReusableCellWithIdentifier("FilterTableViewCell"));
    // at() throws if the row lies outside the four names.
    cell->loadCellData(m_filterDataArray.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

void FilterViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    // A row past the list is ignored, so neither the delegate nor the navigation stack is touched.
    if (row >= m_filterDataArray.size())
        return;
    if (auto delegate = m_delegate.lock())
        delegate->setFileterData(m_filterDataArray[row]);
    // The pop happens even when the delegate is gone, so any valid row closes the page.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
