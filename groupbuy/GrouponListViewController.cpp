/*
 * Shows the project's group-buy deals a page of PageSize at a time and tracks the rows' count-down
 * timers. viewDidLoad builds the table with a refresh header and a load-more footer. Each
 * appearance and each pull asks for page 1 and load-more asks for the next page;
 * getGrouponListFromServer appends the answer or, for page 1, replaces the rows.
 * cellForRowAtIndexPath wires every cell's timer callbacks to m_timerArray, and stopAllTimers
 * empties it on leaving the screen, on destruction and before page 1 is shown again. Tapping a row
 * opens the detail page; a cell's buy button opens the order submission.
 */
#include "groupbuy/GrouponListViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponList.h"
#include "groupbuy/GrouponListTableViewCell.h"
#include "groupbuy/GrouponOrder.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

#include <algorithm>

GrouponListViewController::~GrouponListViewController() { stopAllTimers(); }

// Needs the page to be owned by a shared_ptr; the table's data source, delegate and hooks below
// are all wired through it.
std::shared_ptr<GrouponListViewController> GrouponListViewController::self()
{
    return std::static_pointer_cast<GrouponListViewController>(shared_from_this());
}

void GrouponListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("团购列表");
    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_tableView->registerCell(
        GrouponListTableViewCell::ReuseIdentifier, [] { return GrouponListTableViewCell::make(); });
    // Index 0 puts the table beneath any other subview of the page.
    view()->insertSubview(m_tableView, 0);

    // The refresh and load-more hooks hold the page weakly, so the table they belong to does not
    // keep the page alive.
    std::weak_ptr<GrouponListViewController> weak = self();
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
}

void GrouponListViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Every appearance, including a return from the detail or order pages, reloads from page 1.
    m_pageNum = 1;
    getGrouponListFromServer();
}

void GrouponListViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    stopAllTimers();
}

void GrouponListViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void GrouponListViewController::stopAllTimers()
{
    // The timers go first: a stopped cell reports back into this list.
    auto timers = std::move(m_timerArray);
    // clear() leaves the moved-from vector definitely empty before the cells below report into it.
    m_timerArray.clear();
    for (auto& timer : timers)
        timer->invalidate();
    if (!m_tableView)
        return;
    // Only visible cells are stopped here; a cell off the table already stopped itself in
    // didMoveToSuperview or prepareForReuse.
    for (auto& cell : m_tableView->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<GrouponListTableViewCell>(cell))
            row->stopCountDown();
    }
}

void GrouponListViewController::refreshList()
{
    m_pageNum = 1;
    getGrouponListFromServer();
}

void GrouponListViewController::loadMore()
{
    // More is asked only when the rows exactly fill the pages asked so far: with pageNum 2, 20
    // rows ask for page 3, while 17 rows only end the footer's loading.
    if (static_cast<int64_t>(m_grouponListArray.size()) == m_pageNum * PageSize) {
        ++m_pageNum;
        getGrouponListFromServer();
        return;
    }
    m_tableView->loadMoreFooter()->endLoading();
}

void GrouponListViewController::getGrouponListFromServer()
{
    auto page = self();
    // The load number and page are captured, so each answer is judged against the request that
    // asked for it; the closures also hold the page strongly until they are released.
    auto number = ++m_loadNumber;
    auto pageNum = m_pageNum;
    // A missing project id is sent as an empty string.
    auto projectId = foundation::UserDefaults::standard().string("projectId").value_or("");
    getArrayFromServer(
        "rest/goodsModuleInfo", "getGoodsModuleListForGroupBuy", std::string("GET"),
        Parameters { { "projectId", projectId }, { "goodsName", "" }, { "pageNum", std::to_string(pageNum) },
            { "perSize", std::to_string(PageSize) } },
        "goods",
        [page, number, pageNum](RecordList records) {
            // An answer to a load that a newer one replaced changes nothing.
            if (number != page->m_loadNumber)
                return;
            // Page 1 replaces the rows, so the timers of the old rows are stopped first.
            if (pageNum == 1) {
                page->stopAllTimers();
                page->m_grouponListArray.clear();
            }
            for (auto& record : records)
                page->m_grouponListArray.push_back(BaseModel::fromDictionary<GrouponList>(record));
            page->endRefreshing();
            page->m_tableView->hideLoadFailure();
            // Fewer rows than the pages asked can hold means the end: page 2 with 14 rows gives 14
            // < 20.
            page->m_tableView->loadMoreFooter()->setNoMoreData(
                static_cast<int64_t>(page->m_grouponListArray.size()) < pageNum * PageSize);
            if (page->m_grouponListArray.empty())
                Common::showBottomToast("暂无团购商品");
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page, number, pageNum](const RequestError& error) {
            if (number != page->m_loadNumber)
                return;
            // A page that did not come is neither an empty list nor its end: the rows held stay, the page
            // number goes back to the last page shown, and the list says the failure with a way to ask again.
            page->endRefreshing();
            showPageLoadFailure(*page->m_tableView, failureText(error), page, pageNum, page->m_pageNum,
                &GrouponListViewController::refreshList, &GrouponListViewController::loadMore);
            page->m_tableView->reloadData();
        }));
}

void GrouponListViewController::endRefreshing()
{
    if (auto header = m_tableView->refreshHeader())
        header->endRefreshing();
    if (auto footer = m_tableView->loadMoreFooter())
        footer->endLoading();
}

void GrouponListViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

void GrouponListViewController::buyNow(const std::shared_ptr<GrouponList>& row)
{
    // When isGoToLogin returns false the page stays as it is.
    if (!isGoToLogin())
        return;
    auto submit = std::make_shared<GrouponOrderSubmitViewController>();
    submit->setGpOrder(GrouponOrder::fromListRow(*row));
    submit->setGroupBuyListVC(shared_from_this());
    pushScreen(submit);
}

int GrouponListViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_grouponListArray.size());
}

std::shared_ptr<ui::TableViewCell> GrouponListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<GrouponListTableViewCell>(
        table.dequeueReusableCellWithIdentifier(GrouponListTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = GrouponListTableViewCell::make();
    // A row outside the held list gets an unfilled cell.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_grouponListArray.size()))
        return cell;
    auto row = m_grouponListArray[static_cast<size_t>(indexPath.row)];
    std::weak_ptr<GrouponListViewController> weak = self();
    // The cell's previous timer leaves the list before the cell starts over.
    cell->stopCountDown();
    // The callbacks are set before loadCellData because it starts the first tick and reports it
    // through timerStarted; setting them on each fill ties a reused cell to this page.
    cell->clearTimer = [weak](const std::shared_ptr<foundation::Timer>& timer) {
        if (auto page = weak.lock())
            std::erase(page->m_timerArray, timer);
    };
    cell->timerStarted = [weak](const std::shared_ptr<foundation::Timer>& timer) {
        if (auto page = weak.lock())
            page->m_timerArray.push_back(timer);
    };
    cell->loadCellData(*row);
    // The row is captured as its shared_ptr, so the button buys the row it was filled with even
    // after the list is replaced.
    cell->dialBuyNowBlock = [weak, row] {
        if (auto page = weak.lock())
            page->buyNow(row);
    };
    return cell;
}

double GrouponListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return GrouponListTableViewCell::Height;
}

void GrouponListViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_grouponListArray.size()))
        return;
    auto detail = std::make_shared<GrouponDetailViewController>();
    // A row without an id opens the detail with an empty id.
    detail->setGrouponId(m_grouponListArray[static_cast<size_t>(indexPath.row)]->goodsId.value_or(""));
    detail->setGroupBuyListVC(shared_from_this());
    pushScreen(detail);
}
