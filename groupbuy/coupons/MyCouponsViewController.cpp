/*
 * Drives the tickets page. Two tab buttons choose payStatus, and a table shows one section per
 * order, with a header for the order and a row per ticket. Pages of orders come from
 * getOrderListForGroupBuy: refreshList restarts at page 1, and loadMore asks for the next page
 * only while every page so far came back full. Each request carries a load number, so only the
 * newest answer changes the list. Tapping a header or a row pushes the order's detail page.
 */
#include "groupbuy/coupons/MyCouponsViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "groupbuy/coupons/MyCouponsHeaderView.h"
#include "groupbuy/coupons/MyCouponsTableViewCell.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/records/GrouponTicket.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

#include <algorithm>

namespace {

// The table starts below this bar, with an 8-point gap above the bar and another below it.
constexpr double kTabBarHeight = 36;
const ui::Color kOrange { ui::Color::rgb255(246, 131, 29) };
const ui::Color kTextDark { ui::Color::rgb255(57, 57, 57) };

// Turns an absent server value into empty text, for display and for the order id.
std::string text(const std::optional<std::string>& value) { return value.value_or(std::string()); }

}

std::shared_ptr<MyCouponsViewController> MyCouponsViewController::self()
{
    return std::static_pointer_cast<MyCouponsViewController>(shared_from_this());
}

void MyCouponsViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("我的团购券");
    // The callbacks hold only a weak pointer, so the buttons, refresh header and footer the page
    // owns do not keep it alive.
    std::weak_ptr<MyCouponsViewController> weak = self();
    m_headerSelectorView = ui::make<ui::View>();
    m_headerSelectorView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*m_headerSelectorView, 0.5, 5, ui::Color::rgb255(210, 210, 210));
    // Builds one tab with a dark title normally and a white one when selected; a tap passes the
    // tab's status code to payBtnClickHandler.
    auto tab = [&](const char* title, const char* code) {
        auto button = ui::Button::make();
        button->setTitle(title, ui::Normal);
        button->setTitleColor(kTextDark, ui::Normal);
        button->setTitleColor(ui::Color::whiteColor(), ui::Selected);
        button->titleLabel()->setFont(ui::Font::systemFont(14));
        std::string status = code;
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, status](ui::Control&) {
            if (auto page = weak.lock())
                page->payBtnClickHandler(status);
        });
        m_headerSelectorView->addSubview(button);
        return button;
    };
    m_payedBtn = tab("已付款", "1");
    m_unpayBtn = tab("未付款", "0");
    // The paid tab starts selected, matching status "1"; from then on payBtnClickHandler keeps the
    // selection, the colours and m_payStatus in step.
    m_payStatus = "1";
    m_payedBtn->setSelected(true);
    m_payedBtn->setBackgroundColor(kOrange);
    m_unpayBtn->setBackgroundColor(ui::Color::whiteColor());
    view()->addSubview(m_headerSelectorView);

    m_table = ui::make<ui::TableView>();
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_table->registerCell(MyCouponsTableViewCell::ReuseIdentifier, [] { return MyCouponsTableViewCell::make(); });
    view()->addSubview(m_table);
    // Pages hold 10 orders; loadMore compares the list size with pageNum * perSize.
    m_pageNum = 1;
    m_perSize = 10;
    auto refresh = std::make_shared<ui::RefreshControl>();
    refresh->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refreshList();
    };
    m_table->setRefreshHeader(refresh);
    auto footer = std::make_shared<ui::LoadMoreFooter>();
    footer->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_table->setLoadMoreFooter(footer);
}

void MyCouponsViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The list is reloaded on every appearance, so coming back from an order's detail shows fresh
    // states.
    refreshList();
}

void MyCouponsViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout that comes before viewDidLoad has no views to place.
    if (!m_table)
        return;
    auto bounds = view()->bounds();
    double width = bounds.width();
    m_headerSelectorView->setFrame(ui::Rect(15, 8, width - 30, kTabBarHeight));
    // Each tab takes half of the bar: in a 375-point view the bar is 345 wide, so each button is
    // 172.5.
    double half = (width - 30) / 2;
    m_payedBtn->setFrame(ui::Rect(0, 0, half, kTabBarHeight));
    m_unpayBtn->setFrame(ui::Rect(half, 0, half, kTabBarHeight));
    // The table starts at y 52 (8 + 36 + 8); max keeps its height from going negative on a very
    // short view.
    double top = 8 + kTabBarHeight + 8;
    m_table->setFrame(ui::Rect(0, top, width, std::max(0.0, bounds.height() - top)));
}

void MyCouponsViewController::refreshList()
{
    m_pageNum = 1;
    getCouponsFromServer();
}

void MyCouponsViewController::loadMore()
{
    // Full pages so far mean more may exist. With 20 orders after page 2 of 10, page 3 is asked
    // for; with 17, only the footer spinner stops.
    if (static_cast<int64_t>(m_couponsList.size()) == m_pageNum * m_perSize) {
        ++m_pageNum;
        getCouponsFromServer();
        return;
    }
    m_table->loadMoreFooter()->endLoading();
}

void MyCouponsViewController::payBtnClickHandler(const std::string& payStatus)
{
    bool paid = payStatus == "1";
    m_payedBtn->setSelected(paid);
    m_payedBtn->setBackgroundColor(paid ? kOrange : ui::Color::whiteColor());
    m_unpayBtn->setSelected(!paid);
    m_unpayBtn->setBackgroundColor(paid ? ui::Color::whiteColor() : kOrange);
    m_payStatus = paid ? "1" : "0";
    // Clearing and reloading before the request empties the table at once, so the other tab's
    // orders never show under the new tab.
    m_couponsList.clear();
    m_table->reloadData();
    refreshList();
}

void MyCouponsViewController::getCouponsFromServer()
{
    // Each call takes a new number, and both callbacks compare it with m_loadNumber, so the answer
    // to any earlier request is ignored.
    auto number = ++m_loadNumber;
    auto userId = LoginConfig::Instance().userID();
    // While signed out, no request is sent: the list is emptied and the spinners stop.
    if (userId.empty()) {
        m_couponsList.clear();
        endRefreshing();
        m_table->reloadData();
        return;
    }
    // The captured strong pointer keeps the page alive until the answer comes. pageNum and perSize
    // are captured because m_pageNum may change before then.
    auto page = self();
    auto pageNum = m_pageNum;
    auto perSize = m_perSize;
    getArrayFromServer(
        "rest/goodsModuleInfo", "getOrderListForGroupBuy", std::string("GET"),
        Parameters { { "userId", userId }, { "payStatus", m_payStatus }, { "pageNum", std::to_string(pageNum) },
            { "perSize", std::to_string(perSize) } },
        "groupBuyOrder",
        [page, number, pageNum, perSize](RecordList records) {
            // The answer to a load that a newer one replaced (the other tab, another page 1) is dropped.
            if (number != page->m_loadNumber)
                return;
            // Page 1 replaces the list; later pages append to it.
            if (pageNum == 1)
                page->m_couponsList.clear();
            for (auto& record : records)
                page->m_couponsList.push_back(BaseModel::fromDictionary<GrouponTicket>(record));
            page->m_table->hideLoadFailure();
            page->m_table->reloadData();
            page->endRefreshing();
            // A short page marks the end. If page 2 of 10 brings 5 orders, 15 < 20, so load-more
            // offers no more.
            page->m_table->loadMoreFooter()->setNoMoreData(
                static_cast<int64_t>(page->m_couponsList.size()) < pageNum * perSize);
            if (page->m_couponsList.empty())
                Common::showBottomToast("暂无数据");
        },
        RequestFailure::said([page, number, pageNum](const RequestError& error) {
            // The same stale-answer check as on success.
            if (number != page->m_loadNumber)
                return;
            page->m_table->reloadData();
            page->endRefreshing();
            // The tickets that did not come are said where they would be, never as none; a later page that did
            // not come is asked for again by the next load-more.
            showPageLoadFailure(*page->m_table, failureText(error), page, pageNum, page->m_pageNum,
                &MyCouponsViewController::refreshList, &MyCouponsViewController::loadMore);
        }));
}

// Stops both the pull-to-refresh spinner and the load-more spinner, whichever one started the
// request.
void MyCouponsViewController::endRefreshing()
{
    if (auto header = m_table->refreshHeader())
        header->endRefreshing();
    if (auto footer = m_table->loadMoreFooter())
        footer->endLoading();
}

void MyCouponsViewController::openOrder(const std::shared_ptr<GrouponTicket>& order)
{
    // A null order opens nothing.
    if (!order)
        return;
    auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
    detail->setOrderId(text(order->orderId), 2);
    // Without a navigation controller, nothing is pushed.
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, true);
}

int MyCouponsViewController::numberOfSectionsInTableView(ui::TableView&)
{
    // There is one section per order, so section numbers and m_couponsList indexes match.
    return static_cast<int>(m_couponsList.size());
}

int MyCouponsViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    // An out-of-range section answers no rows instead of indexing past the list.
    if (section < 0 || section >= static_cast<int>(m_couponsList.size()))
        return 0;
    return static_cast<int>(m_couponsList[static_cast<size_t>(section)]->ticketsList.size());
}

std::shared_ptr<ui::TableViewCell> MyCouponsViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<MyCouponsTableViewCell>(
        table.dequeueReusableCellWithIdentifier(MyCouponsTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = MyCouponsTableViewCell::make();
    // An out-of-range position gets an empty cell rather than reading past the list.
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(m_couponsList.size()))
        return cell;
    auto& tickets = m_couponsList[static_cast<size_t>(indexPath.section)]->ticketsList;
    // Row 0 shows "团购券1", and the row whose index + 1 equals the ticket count gets the bottom
    // card.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(tickets.size()))
        cell->loadCellData(*tickets[static_cast<size_t>(indexPath.row)], indexPath.row + 1,
            indexPath.row + 1 == static_cast<int>(tickets.size()));
    return cell;
}

double MyCouponsViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return MyCouponsTableViewCell::Height;
}

double MyCouponsViewController::heightForHeaderInSection(ui::TableView&, int) { return MyCouponsHeaderView::Height; }

std::shared_ptr<ui::View> MyCouponsViewController::viewForHeaderInSection(ui::TableView&, int section)
{
    if (section < 0 || section >= static_cast<int>(m_couponsList.size()))
        return nullptr;
    auto order = m_couponsList[static_cast<size_t>(section)];
    // A new header is made on each call, not reused; its tap closure holds the order and a weak
    // pointer to the page.
    auto header = MyCouponsHeaderView::make();
    header->loadCellData(text(order->gbTitle), "有效期至" + text(order->expDate), text(order->orderNum),
        GrouponTicket::orderStatusName(order->orderStatus));
    std::weak_ptr<MyCouponsViewController> weak = self();
    header->sectionHeaderClickBlock = [weak, order] {
        if (auto page = weak.lock())
            page->openOrder(order);
    };
    return header;
}

void MyCouponsViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Any ticket row opens its section's order, the same as that section's header.
    if (indexPath.section >= 0 && indexPath.section < static_cast<int>(m_couponsList.size()))
        openOrder(m_couponsList[static_cast<size_t>(indexPath.section)]);
}
