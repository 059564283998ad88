/*
 * Lists the fixed purposes from arr in a table that this page both feeds and answers. A tapped
 * row's text goes to the weak delegate through parameters, and then the page pops.
 */
#include "access/visitors/VisitorAimViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

void VisitorAimViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("来访目的");
    setNavBarLeftItemAsBackArrow();
    m_tableView = ui::make<ui::TableView>(view()->bounds());
    auto self = std::static_pointer_cast<VisitorAimViewController>(shared_from_this());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(m_tableView);
}

int VisitorAimViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(arr.size()); }

std::shared_ptr<ui::TableViewCell> VisitorAimViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // Cells are reused by identifier; only when none is free is a new plain cell made.
    auto cell = table.dequeueReusableCellWithIdentifier("VisitorAimCell");
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "VisitorAimCell");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->textLabel()->setText(arr.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

void VisitorAimViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    // A row past the end of arr is ignored, so nothing is handed on and the page stays.
    if (row >= arr.size())
        return;
    // The delegate is held weakly: if it is gone, the choice is dropped, but the page still pops.
    if (auto delegate = m_delegate.lock())
        delegate->parameters(arr[row]);
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
