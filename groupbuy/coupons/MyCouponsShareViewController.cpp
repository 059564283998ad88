/*
 * Shows a plain table of share rows. viewDidLoad builds the navigation bar and the table and makes
 * the controller its data source and delegate, viewWillLayoutSubviews stretches the table over the
 * whole view, and each row is filled with its one-based position and a fixed title.
 */
#include "groupbuy/coupons/MyCouponsShareViewController.h"

#include "groupbuy/coupons/MyCouponsShareTableViewCell.h"

void MyCouponsShareViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("分享");
    setNavBarItemRightViewForNorImg("ShareBtnNor", "ShareBtnPre");
    m_table = ui::make<ui::TableView>();
    m_table->setBackgroundColor(ui::Color::clear());
    // shared_from_this needs the controller to be owned by a shared_ptr when viewDidLoad runs; the
    // casts hand that same object to the table as its data source and as its delegate.
    auto self = std::static_pointer_cast<MyCouponsShareViewController>(shared_from_this());
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_table->registerCell(
        MyCouponsShareTableViewCell::ReuseIdentifier, [] { return MyCouponsShareTableViewCell::make(); });
    view()->addSubview(m_table);
}

void MyCouponsShareViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout that comes before viewDidLoad has no table to place.
    if (m_table)
        m_table->setFrame(view()->bounds());
}

std::shared_ptr<ui::TableViewCell> MyCouponsShareViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<MyCouponsShareTableViewCell>(
        table.dequeueReusableCellWithIdentifier(MyCouponsShareTableViewCell::ReuseIdentifier));
    // A new cell is made when the table hands back none, or one of another type.
    if (!cell)
        cell = MyCouponsShareTableViewCell::make();
    cell->loadCellData(indexPath.row + 1, "测试团购券");
    return cell;
}

double MyCouponsShareViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return MyCouponsShareTableViewCell::Height;
}
