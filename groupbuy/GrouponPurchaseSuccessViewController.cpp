/*
 * Shows the tickets of a finished group-buy purchase as table rows, one row per entry in the
 * ticket's ticketsList, above a footer with two buttons. viewDidLoad builds the table and the
 * footer, and viewWillLayoutSubviews sizes them, returning early until the table exists. One
 * button pushes the coupons page. The other pops back to the group-buy list page, but only while
 * that page is still alive and on the navigation stack.
 */
#include "groupbuy/GrouponPurchaseSuccessViewController.h"

#include "app/Common.h"
#include "groupbuy/GrouponTicketTableViewCell.h"
#include "groupbuy/coupons/MyCouponsViewController.h"
#include "orders/records/GrouponTicket.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

// Used both when the footer is made and when it is laid out, so the two heights agree.
constexpr double kFooterHeight = 80;
const ui::Color kOrange { ui::Color::rgb255(235, 114, 25) };

}

std::shared_ptr<GrouponPurchaseSuccessViewController> GrouponPurchaseSuccessViewController::self()
{
    return std::static_pointer_cast<GrouponPurchaseSuccessViewController>(shared_from_this());
}

void GrouponPurchaseSuccessViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("购买成功");
    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_tableView->registerCell(
        GrouponTicketTableViewCell::ReuseIdentifier, [] { return GrouponTicketTableViewCell::make(); });
    view()->insertSubview(m_tableView, 0);

    std::weak_ptr<GrouponPurchaseSuccessViewController> weak = self();
    // The buttons share one look (orange title, 1-point border, corner radius 5) and differ only
    // in the member function each tap calls.
    auto makeButton = [&](const std::string& title, void (GrouponPurchaseSuccessViewController::*action)()) {
        auto button = ui::Button::make();
        button->setTitle(title, ui::Normal);
        button->setTitleColor(kOrange, ui::Normal);
        button->titleLabel()->setFont(ui::Font::systemFont(15));
        button->setBackgroundColor(ui::Color::whiteColor());
        Common::setRoundBorder(*button, 1, 5, kOrange);
        // The action holds the page weakly, so the page's own buttons never keep it alive, and a
        // tap after the page is gone does nothing.
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                (page.get()->*action)();
        });
        return button;
    };
    // The width of 375 is only a starting size, as layout gives the footer the view's width.
    m_footerView = ui::make<ui::View>(ui::Rect(0, 0, 375, kFooterHeight));
    m_myGrouponsBtn = makeButton("查看我的团购券", &GrouponPurchaseSuccessViewController::goToMyGroupons);
    m_continueBuyBtn = makeButton("继续购买", &GrouponPurchaseSuccessViewController::goToContinueBuy);
    m_footerView->addSubview(m_myGrouponsBtn);
    m_footerView->addSubview(m_continueBuyBtn);
    m_tableView->setTableFooterView(m_footerView);
}

void GrouponPurchaseSuccessViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    m_tableView->setFrame(bounds);
    // Two equal buttons with 15-point gaps at both edges and between them; a 375-wide view gives
    // (375 - 45) / 2 = 165 each, so the second starts at 30 + 165 = 195.
    double width = std::max(0.0, (bounds.width() - 45) / 2);
    // Keeps the y the table gave its footer and resets only the width and height.
    m_footerView->setFrame(ui::Rect(0, m_footerView->frame().y(), bounds.width(), kFooterHeight));
    m_myGrouponsBtn->setFrame(ui::Rect(15, 20, width, 40));
    m_continueBuyBtn->setFrame(ui::Rect(30 + width, 20, width, 40));
}

void GrouponPurchaseSuccessViewController::goToMyGroupons()
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<MyCouponsViewController>(), true);
}

void GrouponPurchaseSuccessViewController::goToContinueBuy()
{
    auto list = m_groupBuyListVC.lock();
    auto* navigation = navigationController();
    // The list page is held weakly, so it may already be gone; in that case the tap does nothing.
    if (!list || !navigation)
        return;
    auto& stack = navigation->viewControllers();
    // popToViewController is only asked for a page that is actually in the stack.
    if (std::find(stack.begin(), stack.end(), list) == stack.end())
        return;
    navigation->popToViewController(list.get(), true);
}

int GrouponPurchaseSuccessViewController::numberOfRowsInSection(ui::TableView&, int)
{
    // With no ticket handed over, the table has no rows.
    return m_grouponTicket ? static_cast<int>(m_grouponTicket->ticketsList.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> GrouponPurchaseSuccessViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<GrouponTicketTableViewCell>(
        table.dequeueReusableCellWithIdentifier(GrouponTicketTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = GrouponTicketTableViewCell::make();
    // A cell is filled only for a row inside the ticket list, and it gets the row index along with
    // the ticket entry.
    if (m_grouponTicket && indexPath.row >= 0 && indexPath.row < static_cast<int>(m_grouponTicket->ticketsList.size()))
        cell->loadCellData(*m_grouponTicket->ticketsList[static_cast<size_t>(indexPath.row)], indexPath.row);
    return cell;
}

double GrouponPurchaseSuccessViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return GrouponTicketTableViewCell::Height;
}
