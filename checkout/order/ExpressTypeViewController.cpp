/*
 * Implements the picker's table. viewDidLoad builds a table the size of the root view, puts it
 * behind the other subviews, registers the row cell, and makes the controller its data source and
 * delegate. Rows come one per entry of m_expressList, all the cell's fixed height. A tap hands a
 * copy of that entry to the selection block and pops the page.
 */
#include "checkout/order/ExpressTypeViewController.h"

#include "checkout/order/ExpressTypeModel.h"
#include "checkout/order/ExpressTypeTableViewCell.h"
#include "platform/ui/NavigationController.h"

void ExpressTypeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("选择配送方式");

    auto root = view();
    m_tableView = ui::make<ui::TableView>(root->bounds());
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->registerCell(
        ExpressTypeTableViewCell::Identifier, [] { return std::make_shared<ExpressTypeTableViewCell>(); });
    // shared_from_this needs the controller to be owned by a shared_ptr before the view loads. The
    // table gets only weak pointers, since the controller owns the table through m_tableView and
    // strong pointers would keep each other alive.
    auto self = std::static_pointer_cast<ExpressTypeViewController>(shared_from_this());
    m_tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    // Index 0 puts the table beneath any subviews already on the root view.
    root->insertSubview(m_tableView, 0);
    // setExpressList does not reload, so the list must be set before the view loads, or a reload
    // must follow it.
    m_tableView->reloadData();
}

int ExpressTypeViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_expressList.size());
}

std::shared_ptr<ui::TableViewCell> ExpressTypeViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<ExpressTypeTableViewCell>(
        table.dequeueReusableCellWithIdentifier(ExpressTypeTableViewCell::Identifier));
    // A fresh cell is made when the dequeue gives nothing or a cell of another type.
    if (!cell)
        cell = std::make_shared<ExpressTypeTableViewCell>();
    auto row = static_cast<size_t>(indexPath.row);
    // Out-of-range rows and null entries return the cell without loading data into it.
    if (indexPath.row >= 0 && row < m_expressList.size() && m_expressList[row])
        cell->loadCellData(*m_expressList[row]);
    return cell;
}

double ExpressTypeViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return ExpressTypeTableViewCell::Height;
}

void ExpressTypeViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.row < 0 || row >= m_expressList.size())
        return;
    // The block receives a copy of the model, not the list's shared object. The page pops even
    // when no block is set or the entry is null.
    if (selectExpressTypeBlock && m_expressList[row])
        selectExpressTypeBlock(ExpressTypeModel(*m_expressList[row]));
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
