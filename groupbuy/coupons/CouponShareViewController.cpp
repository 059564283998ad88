/*
 * Runs the coupon share page. A grouped table sits above a share button pinned to the bottom;
 * section 0 lists the tickets of m_order and section 1 the shops fetched for the order's goodsId.
 * Taps toggle a row's ticket or shop in m_selectTickets or m_selectAddress, matched by pointer,
 * and the table then reloads so every check box follows those lists. A successful shop fetch
 * replaces the shops and empties the shop choices, while ticket choices are kept.
 */
#include "groupbuy/coupons/CouponShareViewController.h"

#include "app/Common.h"
#include "groupbuy/GrouponShop.h"
#include "groupbuy/coupons/CouponShareAddressCell.h"
#include "groupbuy/coupons/CouponShareCouponCell.h"
#include "orders/records/GrouponTicket.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// Adds the item when it is absent and removes its first match when it is present, returning
// whether the item is now chosen. Items compare by pointer, so two equal shops from different
// fetches count as different items.
template<class T>
bool toggle(std::vector<std::shared_ptr<T>>& chosen, const std::shared_ptr<T>& item)
{
    auto found = std::find(chosen.begin(), chosen.end(), item);
    if (found != chosen.end()) {
        chosen.erase(found);
        return false;
    }
    chosen.push_back(item);
    return true;
}

template<class T>
bool contains(const std::vector<std::shared_ptr<T>>& chosen, const std::shared_ptr<T>& item)
{
    // Uses the same pointer equality as toggle.
    return std::find(chosen.begin(), chosen.end(), item) != chosen.end();
}

}

std::shared_ptr<CouponShareViewController> CouponShareViewController::self()
{
    return std::static_pointer_cast<CouponShareViewController>(shared_from_this());
}

void CouponShareViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("优惠券分享");
    m_tableView = ui::make<ui::TableView>(ui::Rect(), ui::TableViewStyle::Grouped);
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setTableFooterView(ui::make<ui::View>());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->addSubview(m_tableView);
    m_shareButton = ui::Button::make();
    m_shareButton->setBackgroundImage(ui::Image::named("buttonbg"), ui::Normal);
    m_shareButton->setTitle("分享给好友", ui::Normal);
    m_shareButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_shareButton->titleLabel()->setFont(ui::Font::systemFont(16));
    // The button's action captures the page weakly because the button lives in the page's view, so
    // a strong capture would keep the page alive.
    std::weak_ptr<CouponShareViewController> weak = self();
    m_shareButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->shareButtonClicked();
    });
    view()->addSubview(m_shareButton);
    getShopsFromServer();
}

void CouponShareViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    // The button is 40 tall with 8 points below it, and the table ends 8 points above it; in a
    // 600-tall view the button starts at 552 and the table is 544 tall.
    double buttonY = bounds.height() - 8 - 40;
    m_shareButton->setFrame(ui::Rect(8, buttonY, bounds.width() - 16, 40));
    m_tableView->setFrame(ui::Rect(0, 0, bounds.width(), std::max(0.0, buttonY - 8)));
}

void CouponShareViewController::getShopsFromServer()
{
    auto page = self();
    // Without an order the request is still sent, with an empty goodsId.
    auto goodsId = m_order ? m_order->goodsId.value_or("") : std::string();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getGbShops", std::string("GET"), Parameters { { "goodsId", goodsId } }, "shop",
        [page](RecordList records) {
            page->m_addressArray.clear();
            // Old shop choices are dropped because the newly built shop objects could never match
            // them by pointer.
            page->m_selectAddress.clear();
            for (auto& record : records)
                page->m_addressArray.push_back(BaseModel::fromDictionary<GrouponShop>(record));
            page->m_tableView->reloadData();
        },
        RequestFailure::toast());
}

const std::vector<std::shared_ptr<ticketModel>>& CouponShareViewController::tickets() const
{
    // With no order this returns a static empty list, so section 0 has no rows.
    static const std::vector<std::shared_ptr<ticketModel>> none;
    return m_order ? m_order->ticketsList : none;
}

int CouponShareViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    // Section 0 counts tickets; every other section counts shops.
    return static_cast<int>(section == 0 ? tickets().size() : m_addressArray.size());
}

std::shared_ptr<ui::TableViewCell> CouponShareViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // Negative rows are clamped to 0 before the bounds checks below.
    auto row = static_cast<size_t>(std::max(0, indexPath.row));
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<CouponShareCouponCell>(
            table.dequeueReusableCellWithIdentifier(CouponShareCouponCell::ReuseIdentifier));
        if (!cell)
            cell = CouponShareCouponCell::make();
        // Out-of-range rows return the dequeued cell as it was.
        if (row < tickets().size()) {
            cell->setTicket(tickets()[row]);
            // Display numbers start at 1, so row 0 shows "团购券1".
            cell->setTicketIndex(indexPath.row + 1);
            cell->setChecked(contains(m_selectTickets, tickets()[row]));
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<CouponShareAddressCell>(
        table.dequeueReusableCellWithIdentifier(CouponShareAddressCell::ReuseIdentifier));
    if (!cell)
        cell = CouponShareAddressCell::make();
    if (row < m_addressArray.size()) {
        cell->setShopInfo(m_addressArray[row]);
        cell->setChecked(contains(m_selectAddress, m_addressArray[row]));
    }
    return cell;
}

double CouponShareViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Each row is half a point taller than its cell's Height: 50.5 for a ticket and 105.5 for a
    // shop.
    return (indexPath.section == 0 ? CouponShareCouponCell::Height : CouponShareAddressCell::Height) + 0.5;
}

void CouponShareViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(std::max(0, indexPath.row));
    // Taps in other sections or past the end of a list change no choice; they only deselect and
    // reload.
    if (indexPath.section == 0 && row < tickets().size())
        toggle(m_selectTickets, tickets()[row]);
    else if (indexPath.section == 1 && row < m_addressArray.size())
        toggle(m_selectAddress, m_addressArray[row]);
    table.deselectRowAtIndexPath(indexPath, false);
    // A full reload redraws every check box from the chosen lists.
    table.reloadData();
}
