/*
 * Runs a page with three tabs over one table: daily discounts, paged with pull-to-refresh and
 * load-more; one page of supermarkets; and nearby picks. viewWillAppear requests all three lists,
 * setLoadOutcome stores each reply or failure per tab, and the data source methods read the list
 * of whichever tab button is selected. A failure on the shown tab is drawn in the table with a
 * retry, while on another tab it shows as a toast and is drawn once that tab is chosen. Rows open
 * a goods or business detail page, and buttons in the rows add to the cart or dial the business.
 */
#include "mall/stores/NearShopViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "mall/WaresDetail.h"
#include "mall/detail/GoodsCartAdding.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/stores/EverydayDiscountTableViewCell.h"
#include "mall/stores/LifeSupermarketTableViewCell.h"
#include "mall/stores/SurroundChoiceTableViewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

namespace {

// Height of the tab strip; the table starts one point below it.
constexpr double kTabHeight { 44 };

}

std::shared_ptr<NearShopViewController> NearShopViewController::self()
{
    // Requires the page to be owned by a shared_ptr; the callbacks and the table's data source
    // reach the page through it.
    return std::static_pointer_cast<NearShopViewController>(shared_from_this());
}

void NearShopViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("禾巷集");
    std::weak_ptr<NearShopViewController> weak = self();
    // Each tab button calls its member action through a weak page, so the buttons do not keep the
    // page alive.
    auto makeTab = [&](const std::string& caption, void (NearShopViewController::*action)()) {
        auto tab = ui::Button::make();
        tab->setTitle(caption);
        tab->setTitleColor(ui::Color::rgb255(87, 87, 87));
        tab->setTitleColor(ui::Color::rgb255(236, 68, 17), ui::Selected);
        tab->setBackgroundColor(ui::Color::whiteColor());
        tab->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        });
        view()->addSubview(tab);
        return tab;
    };
    m_everydayDisCount = makeTab("每日特惠", &NearShopViewController::clickEverydayDiscount);
    m_lifeSupermarket = makeTab("生活超市", &NearShopViewController::clickLifeSupermarket);
    m_nearbyChoice = makeTab("周边精选", &NearShopViewController::clickNearbyChoice);
    // The discount tab starts selected, so the first reload shows the discounts.
    m_everydayDisCount->setSelected(true);

    m_tableView = ui::make<ui::TableView>(view()->bounds());
    m_tableView->registerCell("EverydayDiscountTableViewCell", [] { return EverydayDiscountTableViewCell::make(); });
    m_tableView->registerCell("LifeSupermarketTableViewCell", [] { return LifeSupermarketTableViewCell::make(); });
    m_tableView->registerCell("SurroundChoiceTableViewCell", [] { return SurroundChoiceTableViewCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->addSubview(m_tableView);
    m_everydayDiscountArray.clear();
    m_lifeSupermarketArray.clear();
    m_surroundChoiceArray.clear();
    m_pageNum = 1;

    auto header = std::make_shared<ui::RefreshControl>();
    // Pulling down starts the discounts again from page 1; pulling up asks for the next page
    // through loadMore.
    header->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refresh();
    };
    m_tableView->setRefreshHeader(header);
    auto footer = std::make_shared<ui::LoadMoreFooter>();
    footer->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_tableView->setLoadMoreFooter(footer);
}

void NearShopViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Each appearance starts the discounts again from their first page, so a return from a pushed page
    // neither repeats the page last loaded nor appends it a second time.
    m_pageNum = 1;
    getEverydayDiscountData();
    // The three requests run side by side and may answer in any order; each reply reloads the
    // table, which shows only the selected tab's list.
    getNearbyChoiceData();
    getLifeSupermarketData();
}

void NearShopViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad has built the tabs and the table.
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    // On a 375 by 667 view, each tab is 125 wide and the table runs from y 45 with a height of
    // 622; max keeps the height at zero on a view shorter than 45.
    double width = bounds.width() / 3;
    m_everydayDisCount->setFrame(ui::Rect(0, 0, width, kTabHeight));
    m_lifeSupermarket->setFrame(ui::Rect(width, 0, width, kTabHeight));
    m_nearbyChoice->setFrame(ui::Rect(2 * width, 0, width, kTabHeight));
    m_tableView->setFrame(ui::Rect(0, kTabHeight + 1, bounds.width(), std::max(0.0, bounds.height() - kTabHeight - 1)));
}

std::string NearShopViewController::readProjectId()
{
    // Read afresh for each request, so a changed project reaches the next one; a missing value
    // gives an empty string.
    m_projectId = foundation::UserDefaults::standard().string("projectId").value_or("");
    return m_projectId;
}

void NearShopViewController::endRefreshing()
{
    // The footer is ended only while it is loading, so a footer that has finished is not ended
    // again.
    if (auto header = m_tableView->refreshHeader())
        header->endRefreshing();
    if (auto footer = m_tableView->loadMoreFooter(); footer && footer->isLoading())
        footer->endLoading();
}

void NearShopViewController::showNoMoreDataWhenShort()
{
    auto footer = m_tableView->loadMoreFooter();
    if (!footer)
        return;
    // A discount list shorter than the pages asked for means the last page came back partial, so
    // the footer says there is no more. The flag is written only when it changes.
    bool shorter = static_cast<int64_t>(m_everydayDiscountArray.size()) < m_pageNum * kPerSize;
    if (shorter != footer->hasNoMoreData())
        footer->setNoMoreData(shorter);
}

void NearShopViewController::refresh()
{
    m_pageNum = 1;
    getEverydayDiscountData();
}

void NearShopViewController::loadMore()
{
    // Only a list holding exactly pageNum full pages can have more. After 2 pages of kPerSize
    // each, a count of 2 × kPerSize asks for page 3; any other count just stops the footer's
    // spinner.
    if (static_cast<int64_t>(m_everydayDiscountArray.size()) != m_pageNum * kPerSize) {
        endRefreshing();
        return;
    }
    ++m_pageNum;
    getEverydayDiscountData();
}

void NearShopViewController::getEverydayDiscountData()
{
    auto page = self();
    // The page number travels with the request. The reply then knows whether to replace the list
    // (page 1) or append to it, and a failure records which page to ask for again.
    auto asked = m_pageNum;
    Parameters parameters { { "projectId", readProjectId() }, { "moduleType", "1" },
        { "pageNum", std::to_string(asked) }, { "perSize", std::to_string(kPerSize) } };
    getArrayFromServer(
        "rest/goodsModuleInfo", "getGoodsByCategoryRec", std::string("GET"), parameters, "goods",
        [page, asked](RecordList records) {
            if (asked == 1)
                page->m_everydayDiscountArray.clear();
            for (auto& record : records) {
                WaresList goods;
                goods.initWithDictionary(record);
                page->m_everydayDiscountArray.push_back(std::move(goods));
            }
            page->endRefreshing();
            page->setLoadOutcome(Tab::EverydayDiscount, std::nullopt);
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page, asked](const RequestError& error) {
            page->endRefreshing();
            page->m_tableView->reloadData();
            page->setLoadOutcome(Tab::EverydayDiscount, LoadFailure { asked, failureText(error) });
        }));
}

void NearShopViewController::getLifeSupermarketData()
{
    auto page = self();
    // The supermarkets come as one page; they never follow the discount list's paging.
    Parameters parameters { { "projectId", readProjectId() }, { "isSupermarket", "1" }, { "pageNum", "1" },
        { "perSize", std::to_string(kPerSize) } };
    getArrayFromServer(
        "rest/crmManageSellerInfo", "manageSellerList", std::string("GET"), parameters, "crmManageSeller",
        [page](RecordList records) {
            // Each reply replaces the whole list, since it is always page 1.
            page->m_lifeSupermarketArray.clear();
            for (auto& record : records)
                page->m_lifeSupermarketArray.emplace_back(record);
            page->endRefreshing();
            page->setLoadOutcome(Tab::LifeSupermarket, std::nullopt);
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            page->endRefreshing();
            page->m_tableView->reloadData();
            page->setLoadOutcome(Tab::LifeSupermarket, LoadFailure { 1, failureText(error) });
        }));
}

void NearShopViewController::getNearbyChoiceData()
{
    auto page = self();
    getArrayFromServer(
        "rest/crmManageSellerInfo", "manageSellerList", std::string("GET"),
        Parameters { { "projectId", readProjectId() } }, "crmManageSeller",
        [page](RecordList records) {
            // This reply also replaces its list; the request sends only the projectId and does not
            // end the refresh header or footer.
            page->m_surroundChoiceArray.clear();
            for (auto& record : records)
                page->m_surroundChoiceArray.emplace_back(record);
            page->setLoadOutcome(Tab::NearbyChoice, std::nullopt);
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            page->m_tableView->reloadData();
            page->setLoadOutcome(Tab::NearbyChoice, LoadFailure { 1, failureText(error) });
        }));
}

void NearShopViewController::selectTab(const std::shared_ptr<ui::Button>& tab)
{
    // Exactly one tab is selected after this; the table then shows the new tab's stored outcome
    // and rows.
    for (auto& each : { m_everydayDisCount, m_lifeSupermarket, m_nearbyChoice })
        each->setSelected(each == tab);
    showLoadOutcome();
    m_tableView->reloadData();
}

void NearShopViewController::setLoadOutcome(Tab tab, std::optional<LoadFailure> failure)
{
    // The outcome is kept per tab, so switching tabs later shows it; a success clears the tab's
    // stored failure.
    m_failure[static_cast<size_t>(tab)] = failure;
    if (tab == selectedTab())
        showLoadOutcome();
    else if (failure)
        Common::showBottomToast(failure->text);
}

void NearShopViewController::showLoadOutcome()
{
    auto tab = selectedTab();
    // The fallback only gives the reference a valid slot; with no tab selected, the failure is not
    // used.
    auto& failure = m_failure[static_cast<size_t>(tab.value_or(Tab::NearbyChoice))];
    if (!tab || !failure) {
        m_tableView->hideLoadFailure();
        // After a failure is cleared, the footer's end-of-list state is set again from the
        // discount count, unless a load is under way.
        if (auto footer = m_tableView->loadMoreFooter(); footer && !footer->isLoading())
            showNoMoreDataWhenShort();
        return;
    }
    // A tab whose list did not come says so where its rows (or the next ones) would be, never an empty list or
    // the end of one; asking again loads that tab's list, the failed page of the discounts. The discounts' page
    // counter goes back to the last page shown once their failure is shown, so that load-more asks for it again.
    auto page = self();
    switch (*tab) {
    case Tab::EverydayDiscount:
        showPageLoadFailure(*m_tableView, failure->text, page, failure->page, m_pageNum,
            &NearShopViewController::refresh, &NearShopViewController::loadMore);
        break;
    case Tab::LifeSupermarket:
        showListLoadFailure(*m_tableView, failure->text, page, &NearShopViewController::getLifeSupermarketData);
        break;
    case Tab::NearbyChoice:
        showListLoadFailure(*m_tableView, failure->text, page, &NearShopViewController::getNearbyChoiceData);
        break;
    }
}

void NearShopViewController::clickEverydayDiscount() { selectTab(m_everydayDisCount); }
void NearShopViewController::clickLifeSupermarket() { selectTab(m_lifeSupermarket); }
void NearShopViewController::clickNearbyChoice() { selectTab(m_nearbyChoice); }

std::optional<NearShopViewController::Tab> NearShopViewController::selectedTab() const
{
    // The first selected button decides; with none selected, the result is empty.
    if (m_everydayDisCount && m_everydayDisCount->isSelected())
        return Tab::EverydayDiscount;
    if (m_lifeSupermarket && m_lifeSupermarket->isSelected())
        return Tab::LifeSupermarket;
    if (m_nearbyChoice && m_nearbyChoice->isSelected())
        return Tab::NearbyChoice;
    return std::nullopt;
}

int NearShopViewController::numberOfRowsInSection(ui::TableView&, int)
{
    switch (selectedTab().value_or(Tab::NearbyChoice)) {
    case Tab::EverydayDiscount:
        return static_cast<int>(m_everydayDiscountArray.size());
    case Tab::LifeSupermarket:
        return static_cast<int>(m_lifeSupermarketArray.size());
    case Tab::NearbyChoice:
        // With no tab selected, the table has no rows.
        return selectedTab() ? static_cast<int>(m_surroundChoiceArray.size()) : 0;
    }
    return 0;
}

std::shared_ptr<ui::TableViewCell> NearShopViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    std::weak_ptr<NearShopViewController> weak = self();
    // The selected tab decides the cell type; the NearbyChoice case falls through to the code
    // after the switch.
    switch (*selectedTab()) {
    case Tab::EverydayDiscount: {
        auto cell = std::static_pointer_cast<EverydayDiscountTableViewCell>(
            table.dequeueReusableCellWithIdentifier("EverydayDiscountTableViewCell"));
        cell->loadCellData(m_everydayDiscountArray.at(row));
        // The block keeps the row index, and buyNow checks it again, since the list may change
        // before the tap.
        cell->setBuyNowBtnClickBlock([weak, row] {
            if (auto page = weak.lock())
                page->buyNow(row);
        });
        return cell;
    }
    case Tab::LifeSupermarket: {
        auto cell = std::static_pointer_cast<LifeSupermarketTableViewCell>(
            table.dequeueReusableCellWithIdentifier("LifeSupermarketTableViewCell"));
        cell->loadCellData(m_lifeSupermarketArray.at(row));
        // Instead of a row index, the cell reports itself, and marketCell looks up its row at tap
        // time, which stays right after the cell is reused.
        cell->setDelegate(std::static_pointer_cast<MarketCellDelegate>(self()));
        return cell;
    }
    case Tab::NearbyChoice:
        break;
    }
    auto cell = std::static_pointer_cast<SurroundChoiceTableViewCell>(
        table.dequeueReusableCellWithIdentifier("SurroundChoiceTableViewCell"));
    cell->loadCellData(m_surroundChoiceArray.at(row));
    cell->setDialHotLineBlock([weak, row] {
        if (auto page = weak.lock())
            page->dialNearbyChoice(row);
    });
    return cell;
}

double NearShopViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // With no tab selected, the nearby-pick height is used.
    switch (selectedTab().value_or(Tab::NearbyChoice)) {
    case Tab::EverydayDiscount:
        return EverydayDiscountTableViewCell::kHeight;
    case Tab::LifeSupermarket:
        return LifeSupermarketTableViewCell::kHeight;
    case Tab::NearbyChoice:
        break;
    }
    return SurroundChoiceTableViewCell::kHeight;
}

void NearShopViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    // A null screen, or a page without a navigation controller, pushes nothing.
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

void NearShopViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    auto tab = selectedTab();
    // Discount rows open goods detail with from-type 0; supermarket and nearby rows open the
    // business detail screen with their model.
    if (tab == Tab::EverydayDiscount && row < m_everydayDiscountArray.size()) {
        auto detail = std::make_shared<WaresDetailViewController>();
        detail->setWaresId(m_everydayDiscountArray[row].goodsId.value_or(""));
        detail->setEfromType(0);
        pushScreen(detail);
        return;
    }
    auto& list = tab == Tab::LifeSupermarket ? m_lifeSupermarketArray : m_surroundChoiceArray;
    if (tab && row < list.size())
        pushScreen(Screens::make(Screens::shared().businessDetail, "BusinessDetailViewController", list[row]));
}

void NearShopViewController::buyNow(size_t row)
{
    // A user who is not signed in, or a row no longer in the list, adds nothing; a successful add
    // opens the shopping cart.
    if (!LoginConfig::Instance().userLogged() || row >= m_everydayDiscountArray.size())
        return;
    WaresDetail detail;
    detail.initWithWaresList(m_everydayDiscountArray[row]);
    auto page = self();
    addOneUnitToCart(*this, detail.cartWares(),
        [page] { page->pushScreen(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController")); });
}

void NearShopViewController::dial(const SurroundBusinessModel& business)
{
    // Only a number made of dialable characters leaves the app; other server text is not opened.
    if (auto url = business.telURL())
        ui::Application::shared().openURL(*url);
}

void NearShopViewController::marketCell(LifeSupermarketTableViewCell& cell)
{
    // The cell's current row in the table picks the supermarket; a cell no longer in the table, or
    // a row out of range, dials nothing.
    auto indexPath = m_tableView->indexPathForCell(cell);
    if (indexPath && static_cast<size_t>(indexPath->row) < m_lifeSupermarketArray.size())
        dial(m_lifeSupermarketArray[static_cast<size_t>(indexPath->row)]);
}

void NearShopViewController::dialNearbyChoice(size_t row)
{
    // A row index captured before a reload may be past the end, and then nothing is dialled.
    if (row < m_surroundChoiceArray.size())
        dial(m_surroundChoiceArray[row]);
}
