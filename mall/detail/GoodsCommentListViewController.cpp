/*
 * Shows a goods's comments in a paged table, fetched from the getEvaluations service, with
 * pull-to-refresh and load-more. The page is the table's data source and delegate. viewDidLoad
 * builds the table and asks for page one, refresh returns to page one, and loadMore asks for the
 * next page only when every earlier page came back full. Each reply either replaces the list (page
 * one) or extends it, and then ends both spinners. A failure keeps the rows and shows the failure
 * inside the table. Tapping a comment's images opens them in an image viewer.
 */
#include "mall/detail/GoodsCommentListViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/PXImagePickerViewController.h"
#include "mall/detail/GoodsCommentTableViewCell.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

void GoodsCommentListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("用户评价");
    setNavBarLeftItemAsBackArrow();
    // The list starts empty at page one each time the view loads.
    m_pageNum = 1;
    m_goodsCommentArray.clear();
    auto self = std::static_pointer_cast<GoodsCommentListViewController>(shared_from_this());
    m_tableView = ui::make<ui::TableView>(view()->bounds());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_tableView->registerCell("GoodsCommentTableViewCell", [] { return GoodsCommentTableViewCell::make(); });
    m_tableView->setAllowsSelection(false);
    // The table is inserted at index 0, so any views the base page added stay above it.
    view()->insertSubview(m_tableView, 0);
    getDataFromServer();

    // The page owns the table, which holds the header and footer, so their callbacks hold the page
    // weakly to avoid a cycle.
    std::weak_ptr<GoodsCommentListViewController> weak = self;
    auto header = std::make_shared<ui::RefreshControl>();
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

void GoodsCommentListViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void GoodsCommentListViewController::refresh()
{
    m_pageNum = 1;
    getDataFromServer();
}

void GoodsCommentListViewController::loadMore()
{
    // At page 2 the list must hold exactly 2 × kPerSize comments. Fewer means the last page came
    // back short, so nothing more is requested and the footer's spinner is stopped.
    if (static_cast<int64_t>(m_goodsCommentArray.size()) != m_pageNum * kPerSize) {
        if (auto footer = m_tableView->loadMoreFooter(); footer && footer->isLoading())
            footer->endLoading();
        return;
    }
    ++m_pageNum;
    getDataFromServer();
}

void GoodsCommentListViewController::getDataFromServer()
{
    auto page = std::static_pointer_cast<GoodsCommentListViewController>(shared_from_this());
    // The requested page number is kept apart from m_pageNum, because a later refresh or load-more
    // may change m_pageNum before this reply arrives.
    auto asked = m_pageNum;
    Parameters parameters { { "goodsId", m_waresId }, { "pageNum", std::to_string(asked) },
        { "perSize", std::to_string(kPerSize) } };
    auto endRefreshing = [page] {
        if (auto header = page->m_tableView->refreshHeader())
            header->endRefreshing();
        if (auto footer = page->m_tableView->loadMoreFooter())
            footer->endLoading();
    };
    // Both callbacks hold the page strongly, so the page stays alive until the reply arrives.
    getArrayFromServer(
        "rest/goodsModuleInfo", "getEvaluations", std::string("GET"), parameters, "result",
        [page, asked, endRefreshing](RecordList records) {
            // Only a page-one reply clears the list, so a refresh replaces the rows while later
            // pages append.
            if (asked == 1)
                page->m_goodsCommentArray.clear();
            for (auto& record : records) {
                GoodsComment comment;
                comment.initWithDictionary(record);
                page->m_goodsCommentArray.push_back(std::move(comment));
            }
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
            endRefreshing();
            auto footer = page->m_tableView->loadMoreFooter();
            // A total below asked × kPerSize means this page was short, so the footer stops
            // offering more.
            if (footer && static_cast<int64_t>(page->m_goodsCommentArray.size()) < asked * kPerSize)
                footer->setNoMoreData(true);
        },
        RequestFailure::said([page, asked, endRefreshing](const RequestError& error) {
            // Rows already loaded stay in place. The table is redrawn and the spinners are stopped
            // before the failure appears.
            page->m_tableView->reloadData();
            endRefreshing();
            // Not an empty list nor its end: the list says the failure where its rows (or the next ones) would be.
            showPageLoadFailure(*page->m_tableView, failureText(error), page, asked, page->m_pageNum,
                &GoodsCommentListViewController::refresh, &GoodsCommentListViewController::loadMore);
        }));
}

int GoodsCommentListViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_goodsCommentArray.size());
}

std::shared_ptr<ui::TableViewCell> GoodsCommentListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<GoodsCommentTableViewCell>(
        table.dequeueReusableCellWithIdentifier("GoodsCommentTableViewCell"));
    // at() throws on a row beyond the list instead of reading past its end.
    cell->loadCellData(m_goodsCommentArray.at(static_cast<size_t>(indexPath.row)));
    std::weak_ptr<GoodsCommentListViewController> weak
        = std::static_pointer_cast<GoodsCommentListViewController>(shared_from_this());
    cell->setSelectImagesBlock([weak](const std::vector<std::string>& urls) {
        auto page = weak.lock();
        if (!page)
            return;
        auto viewer = std::make_shared<PXImagePickerViewController>();
        viewer->setImgUrlArray(urls);
        // The viewer opens only when the page sits in a navigation controller; otherwise the tap
        // does nothing.
        if (auto* navigation = page->navigationController())
            navigation->pushViewController(viewer, true);
    });
    return cell;
}

double GoodsCommentListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // Every row has the same fixed height, whatever the comment's length.
    return GoodsCommentTableViewCell::kHeight;
}
