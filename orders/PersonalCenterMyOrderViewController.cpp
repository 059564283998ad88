/*
 * Lists the logged-in user's goods orders (type 0) or service orders (type 1), one page at a time,
 * under two tabs: "全部订单" and "退款/售后". Each order is a table section: goods orders have one row per
 * line and service orders one row, every row shows the head strip, and the footer holds the
 * actions OrderActionRules allows or, when there are none, a plain separator. Tab taps,
 * pull-to-refresh and appearing ask page 1 again, and load-more asks the next page. Each request
 * remembers its page number and tab, and a reply for a page or tab that has since changed is
 * dropped. A failure is shown on the list with a retry, never as an empty list.
 */
#include "orders/PersonalCenterMyOrderViewController.h"

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "orders/PersonalCenterMyOrderCell.h"
#include "orders/PersonalCenterMyOrderFooterView.h"
#include "orders/PersonalCenterMyOrderHeadView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

constexpr double kStripTop = 8;
constexpr double kStripHeight = 34;
constexpr double kSeparatorHeight = 20;
const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);
const ui::Color kTextDark = ui::Color::rgb255(57, 57, 57);

}

// The title is set here and again in viewDidLoad.
PersonalCenterMyOrderViewController::PersonalCenterMyOrderViewController() { setTitle("实物订单"); }

std::shared_ptr<PersonalCenterMyOrderViewController> PersonalCenterMyOrderViewController::self()
{
    return std::static_pointer_cast<PersonalCenterMyOrderViewController>(shared_from_this());
}

void PersonalCenterMyOrderViewController::setOrderType(int64_t type) { m_orderType = type; }

void PersonalCenterMyOrderViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("实物订单");
    setNavBarLeftItemAsBackArrow();

    auto root = view();
    // Buttons and the refresh controls hold the page weakly: the page owns the table and tabs that
    // own these closures, so a strong capture would keep the page alive through its own views.
    std::weak_ptr<PersonalCenterMyOrderViewController> weak = self();
    m_tabStrip = ui::make<ui::View>();
    m_tabStrip->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*m_tabStrip, 0.5, 5, ui::Color::rgb255(210, 210, 210));
    auto makeTab = [&](const std::string& title, bool second) {
        auto button = ui::Button::make();
        button->setTitle(title, ui::Normal);
        button->titleLabel()->setFont(ui::Font::systemFont(15));
        button->setTitleColor(kTextDark, ui::Normal);
        button->setTitleColor(ui::Color::whiteColor(), ui::Selected);
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, second](ui::Control&) {
            if (auto page = weak.lock())
                second ? page->selBtnClick() : page->unselBtnClick();
        });
        m_tabStrip->addSubview(button);
        return button;
    };
    m_unselBtn = makeTab("全部订单", false);
    m_selBtn = makeTab("退款/售后", true);

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->registerCell(PersonalCenterMyOrderCell::ReuseIdentifier, [] { return PersonalCenterMyOrderCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    root->insertSubview(m_tableView, 0);
    // The tab strip goes in above the table, and layout starts the table below it.
    root->insertSubview(m_tabStrip, 1);

    auto refresh = std::make_shared<ui::RefreshControl>();
    refresh->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refreshList();
    };
    m_tableView->setRefreshHeader(refresh);
    auto footer = std::make_shared<ui::LoadMoreFooter>();
    footer->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_tableView->setLoadMoreFooter(footer);

    m_orderArray.clear();
    m_pageNum = 1;
    // Only marks the first tab; the first request comes from viewWillAppear.
    selectTab(false);
}

void PersonalCenterMyOrderViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Asks page 1 again each time the page shows, without the scroll-to-top that a tab tap
    // triggers.
    m_pageNum = 1;
    getDataFromServer();
}

void PersonalCenterMyOrderViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    // Example at a 320-point width: half = 158, the strip spans x 2 to 318, the tabs cover 0–158
    // and 158–316 inside it, and the table starts at y 46.
    double half = bounds.width() / 2 - 2;
    m_tabStrip->setFrame(ui::Rect(2, kStripTop, 2 * half, kStripHeight));
    m_unselBtn->setFrame(ui::Rect(0, 0, half, kStripHeight));
    m_selBtn->setFrame(ui::Rect(half, 0, half, kStripHeight));
    double top = kStripTop + kStripHeight + 4;
    m_tableView->setFrame(ui::Rect(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

void PersonalCenterMyOrderViewController::selectTab(bool second)
{
    m_secondTab = second;
    m_unselBtn->setSelected(!second);
    m_selBtn->setSelected(second);
    m_unselBtn->setBackgroundColor(second ? ui::Color::whiteColor() : kOrange);
    m_selBtn->setBackgroundColor(second ? kOrange : ui::Color::whiteColor());
}

void PersonalCenterMyOrderViewController::unselBtnClick()
{
    selectTab(false);
    initBasicDataInfo();
}

void PersonalCenterMyOrderViewController::selBtnClick()
{
    selectTab(true);
    initBasicDataInfo();
}

void PersonalCenterMyOrderViewController::initBasicDataInfo()
{
    // A nonzero m_scrollNum makes willDisplayCell scroll to the top once, after a tab change.
    m_scrollNum = 1;
    m_pageNum = 1;
    getDataFromServer();
}

void PersonalCenterMyOrderViewController::refreshList()
{
    m_pageNum = 1;
    getDataFromServer();
}

void PersonalCenterMyOrderViewController::loadMore()
{
    // More is asked only when every page so far came back full. Were PageSize 10, 20 orders after
    // page 2 ask page 3, while 17 orders stop the footer's spinner without asking.
    if (static_cast<int64_t>(m_orderArray.size()) == m_pageNum * PageSize) {
        ++m_pageNum;
        getDataFromServer();
        return;
    }
    if (m_tableView)
        m_tableView->loadMoreFooter()->endLoading();
}

void PersonalCenterMyOrderViewController::getDataFromServer()
{
    auto* app = Common::appDelegate();
    // With no logged-in user the spinners stop and nothing is asked; any orders already listed
    // stay.
    if (!LoginConfig::Instance().userLogged() || !app || app->userArray().empty() || !app->userArray().front()) {
        if (m_tableView)
            endRefreshing();
        return;
    }
    // Any other order type asks nothing.
    if (m_orderType != 0 && m_orderType != 1)
        return;
    bool goods = m_orderType == 0;
    Parameters parameters;
    if (auto userId = app->userArray().front()->userId())
        parameters.emplace_back("userId", *userId);
    parameters.emplace_back("pageNum", std::to_string(m_pageNum));
    parameters.emplace_back("perSize", std::to_string(PageSize));
    // Goods orders send the tab as "orderType"; service orders send it as "orderStatu" together
    // with moduleType "6".
    auto tab = m_secondTab ? "1" : "0";
    if (goods) {
        parameters.emplace_back("orderType", tab);
    } else {
        parameters.emplace_back("moduleType", "6");
        parameters.emplace_back("orderStatu", tab);
    }
    auto page = self();
    auto pageNum = m_pageNum;
    bool secondTab = m_secondTab;
    // A later refresh, load-more or tab tap changes m_pageNum or m_secondTab, so an earlier reply
    // finds current() false and changes nothing.
    auto current = [page, pageNum, secondTab] { return page->m_pageNum == pageNum && page->m_secondTab == secondTab; };
    getArrayFromServer(
        "rest/goodsModuleInfo", goods ? "getOrderList" : "getServiceOrderList", std::string("GET"), parameters,
        "crmOrder",
        [page, pageNum, goods, current](RecordList records) {
            if (!current())
                return;
            // Page 1 replaces the list; later pages append to it.
            if (pageNum == 1)
                page->m_orderArray.clear();
            for (auto& record : records) {
                if (goods)
                    page->m_orderArray.emplace_back(BaseModel::fromDictionary<CommodityOrderListModel>(record));
                else
                    page->m_orderArray.emplace_back(BaseModel::fromDictionary<ServiceOrderModel>(record));
            }
            if (!page->m_tableView)
                return;
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
            page->endRefreshing();
            // A page shorter than pageNum × PageSize orders means the server has no more.
            page->m_tableView->loadMoreFooter()->setNoMoreData(
                static_cast<int64_t>(page->m_orderArray.size()) < pageNum * PageSize);
            if (page->m_orderArray.empty())
                Common::showBottomToast("暂无数据");
        },
        RequestFailure::said([page, pageNum, current](const RequestError& error) {
            if (!current())
                return;
            // A failed first page empties the list so stale orders are not shown under the
            // failure; a failed later page keeps the orders already loaded.
            if (pageNum == 1)
                page->m_orderArray.clear();
            if (!page->m_tableView) {
                Common::showBottomToast(failureText(error));
                return;
            }
            page->m_tableView->reloadData();
            page->endRefreshing();
            // The list says the failure where its orders (or the next ones) would be: never "no orders".
            showPageLoadFailure(*page->m_tableView, failureText(error), page, pageNum, page->m_pageNum,
                &PersonalCenterMyOrderViewController::refreshList, &PersonalCenterMyOrderViewController::loadMore);
        }));
}

void PersonalCenterMyOrderViewController::endRefreshing()
{
    // Expects m_tableView to exist; every caller checks it first.
    if (auto header = m_tableView->refreshHeader())
        header->endRefreshing();
    if (auto footer = m_tableView->loadMoreFooter())
        footer->endLoading();
}

void PersonalCenterMyOrderViewController::push(std::shared_ptr<ui::ViewController> page)
{
    // Does nothing without a navigation controller or a page.
    if (auto* navigation = navigationController(); navigation && page)
        navigation->pushViewController(std::move(page), true);
}

const PersonalCenterMyOrderViewController::Order* PersonalCenterMyOrderViewController::orderAt(int section) const
{
    // Returns nullptr for any section outside the loaded orders; table callbacks can ask about
    // sections that are gone after a reload.
    if (section < 0 || section >= static_cast<int>(m_orderArray.size()))
        return nullptr;
    return &m_orderArray[static_cast<size_t>(section)];
}

PersonalCenterMyOrderViewController::OrderFacts PersonalCenterMyOrderViewController::factsOf(const Order& order)
{
    OrderFacts facts;
    auto fill = [&facts](const auto& base, const OrderPayInfo& pay) {
        facts.orderId = base.orderId.value_or("");
        // The has flags tell an absent id or number apart from an empty one, since both give "" in
        // the text fields.
        facts.hasOrderId = base.orderId.has_value();
        facts.orderNum = base.orderNum.value_or("");
        facts.hasOrderNum = base.orderNum.has_value();
        facts.state = base.state.value_or("");
        facts.money = pay.money.value_or("");
    };
    if (auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(&order))
        fill((*goods)->orderBase, (*goods)->payInfo);
    else if (auto* service = std::get_if<std::shared_ptr<ServiceOrderModel>>(&order))
        fill((*service)->orderBase, (*service)->payInfo);
    return facts;
}

std::vector<OrderAction> PersonalCenterMyOrderViewController::setFooterBtnClickWithSection(int section)
{
    auto* order = orderAt(section);
    if (!order)
        return {};
    if (auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(order)) {
        // Leaves m_orderstr holding the last goods order asked about. The height and view
        // callbacks both run this, so it follows the most recently laid-out section rather than a
        // tapped one.
        m_orderstr = (*goods)->orderBase.orderNum.value_or("");
        return OrderActionRules::forGoodsOrder(**goods, m_secondTab);
    }
    // Any order that is not a goods order is taken to be a service order.
    return OrderActionRules::forServiceOrder(*std::get<std::shared_ptr<ServiceOrderModel>>(*order));
}

// Table.

int PersonalCenterMyOrderViewController::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(m_orderArray.size());
}

int PersonalCenterMyOrderViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    auto* order = orderAt(section);
    if (!order)
        return 0;
    if (auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(order))
        return static_cast<int>((*goods)->orderBase.materialsArray.size());
    return 1;
}

std::shared_ptr<ui::TableViewCell> PersonalCenterMyOrderViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PersonalCenterMyOrderCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterMyOrderCell::ReuseIdentifier));
    if (!cell)
        cell = PersonalCenterMyOrderCell::make();
    auto* order = orderAt(indexPath.section);
    if (!order)
        return cell;
    auto facts = factsOf(*order);
    cell->headView()->setViewFrame(ui::Rect(0, 0, table.frame().width(), PersonalCenterMyOrderHeadView::Height));
    std::string createDate;
    if (auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(order)) {
        auto& lines = (*goods)->orderBase.materialsArray;
        createDate = (*goods)->orderBase.createDate.value_or("");
        auto row = static_cast<size_t>(std::max(0, indexPath.row));
        if (row < lines.size()) {
            // Only the last line of a goods order carries the total, which loses as many leading
            // bytes as "￥" takes.
            bool last = row + 1 == lines.size();
            std::optional<std::string> total;
            if (last)
                total = PersonalCenterMyOrderCell::yuan((*goods)->payInfo.money).substr(std::string("￥").size());
            cell->setCommodityCell(&lines[row], total);
        }
    } else {
        auto& service = std::get<std::shared_ptr<ServiceOrderModel>>(*order);
        createDate = service->orderBase.createDate.value_or("");
        cell->setServiceCell(service.get());
    }
    // Set after the row so the strip always matches this section's order, whichever order the
    // reused cell showed before.
    cell->headView()->setHeadText(createDate, facts.orderNum, facts.state);
    return cell;
}

double PersonalCenterMyOrderViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return PersonalCenterMyOrderCell::Height;
}

double PersonalCenterMyOrderViewController::heightForHeaderInSection(ui::TableView&, int) { return 1; }

double PersonalCenterMyOrderViewController::heightForFooterInSection(ui::TableView&, int section)
{
    // Builds the actions to choose a height: 20 for the plain separator, the footer's Height when
    // there are buttons.
    return setFooterBtnClickWithSection(section).empty() ? kSeparatorHeight : PersonalCenterMyOrderFooterView::Height;
}

std::shared_ptr<PersonalCenterMyOrderFooterView> PersonalCenterMyOrderViewController::dequeueFooter()
{
    for (auto& footer : m_footers) {
        // A footer no longer in any view is free to reuse. m_footers keeps every footer made, so
        // their number is the most shown at once.
        if (!footer->superview())
            return footer;
    }
    m_footers.push_back(std::make_shared<PersonalCenterMyOrderFooterView>());
    return m_footers.back();
}

std::shared_ptr<ui::View> PersonalCenterMyOrderViewController::viewForFooterInSection(ui::TableView& table, int section)
{
    auto actions = setFooterBtnClickWithSection(section);
    if (actions.empty()) {
        auto separator = ui::make<ui::View>();
        separator->setFrame(ui::Rect(0, 0, table.frame().width(), 10));
        auto picture = ui::make<ui::ImageView>();
        picture->setImage(ui::Image::named("MyOrderFooter"));
        picture->setFrame(ui::Rect(0, 0, table.frame().width(), 5));
        separator->addSubview(picture);
        return separator;
    }
    auto footer = dequeueFooter();
    footer->setViewWithTag(section);
    // Set on every call, because a reused footer may come from another section.
    footer->setDelegate(std::static_pointer_cast<PersonalCenterMyOrderFooterViewDelegate>(self()));
    footer->setBtnArray(actions);
    return footer;
}

void PersonalCenterMyOrderViewController::willDisplayCell(ui::TableView& table, ui::TableViewCell&, const ui::IndexPath&)
{
    // Runs at most once per tab change: the first cell shown after it scrolls the table to its
    // first row, if the table has one.
    if (m_scrollNum <= 0)
        return;
    m_scrollNum = 0;
    if (table.numberOfSections() > 0 && table.numberOfRowsInSection(0) > 0)
        table.scrollToRowAtIndexPath({ 0, 0 }, ui::TableViewScrollPosition::Top, true);
}
