/*
 * Pages through one business's evaluations into a table. refresh asks page 1 and replaces the
 * list, while loadMore asks the next page and appends to it; every reply passes through
 * getReviewsFromService's callback. Request serials make a newer page-1 request win over any reply
 * still on its way. Each row's height comes from a cache keyed by the text, and the right bar item
 * opens the writing page.
 */
#include "neighbourhood/business/BusinessUserEvaluateViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "neighbourhood/business/BusinessUserEvaluateEditViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateTableViewCell.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

void BusinessUserEvaluateViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("用户评价");
    setNavBarLeftItemAsBackArrow();
    setNavBarItemRightViewForNorImg("ShopEvaluateEditNor", "ShopEvaluateEditPre");
    m_reviewsData.clear();
    auto self = std::static_pointer_cast<BusinessUserEvaluateViewController>(shared_from_this());
    m_table = ui::make<ui::TableView>(view()->bounds());
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_table->registerCell("BusinessUserEvaluateTableViewCell", [] { return BusinessUserEvaluateTableViewCell::make(); });
    m_table->setAllowsSelection(false);
    view()->insertSubview(m_table, 0);
    // The refresh and load-more closures hold the page weakly. The page owns m_table, so a strong
    // capture here would keep the page alive through its own table.
    std::weak_ptr<BusinessUserEvaluateViewController> weak = self;
    auto header = std::make_shared<ui::RefreshControl>();
    header->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refresh();
    };
    m_table->setRefreshHeader(header);
    auto footer = std::make_shared<ui::LoadMoreFooter>();
    footer->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_table->setLoadMoreFooter(footer);
}

void BusinessUserEvaluateViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Each appearance starts over from page 1.
    refresh();
}

void BusinessUserEvaluateViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_table)
        m_table->setFrame(view()->bounds());
}

void BusinessUserEvaluateViewController::refresh()
{
    m_pageNum = 1;
    getReviewsFromService();
}

void BusinessUserEvaluateViewController::loadMore()
{
    // A full last page is the only sign that more may follow. With pageNum 2 and 20 rows, page 3
    // is asked; with 17 rows, the footer just stops loading.
    if (static_cast<int64_t>(m_reviewsData.size()) != m_pageNum * kPerSize) {
        if (auto footer = m_table->loadMoreFooter(); footer && footer->isLoading())
            footer->endLoading();
        return;
    }
    ++m_pageNum;
    getReviewsFromService();
}

void BusinessUserEvaluateViewController::getReviewsFromService()
{
    auto page = std::static_pointer_cast<BusinessUserEvaluateViewController>(shared_from_this());
    auto asked = m_pageNum;
    // Every request takes a new serial. A page-1 request also records its serial as the newest
    // first page, so replies to requests issued before it are dropped.
    auto serial = ++m_requestSerial;
    if (asked == 1)
        m_latestFirstPageSerial = serial;
    auto endRefreshing = [page] {
        if (auto header = page->m_table->refreshHeader())
            header->endRefreshing();
        if (auto footer = page->m_table->loadMoreFooter())
            footer->endLoading();
    };
    getArrayFromServer(
        "rest/crmManageSellerInfo", "getSellerReviews", std::string("GET"),
        Parameters {
            { "sellerId", m_sellerId }, { "pageNum", std::to_string(asked) }, { "perSize", std::to_string(kPerSize) } },
        "crmReview",
        [page, asked, serial, endRefreshing](RecordList records) {
            // For example, page 3 is asked with serial 5 and then a pull asks page 1 with serial
            // 6. The page-3 reply carries 5 < 6 and is ignored instead of being appended to the
            // fresh list.
            if (serial < page->m_latestFirstPageSerial)
                return;
            // Page 1 replaces the list; later pages append to it.
            if (asked == 1)
                page->m_reviewsData.clear();
            for (auto& record : records)
                page->m_reviewsData.emplace_back(record);
            page->m_table->hideLoadFailure();
            page->m_table->reloadData();
            // Both the header and the footer are stopped, since either may have started this
            // request.
            endRefreshing();
            // A short page ends paging. Asking page 2 with 17 rows held gives 17 < 20, so the
            // footer shows no more data.
            if (auto footer = page->m_table->loadMoreFooter())
                footer->setNoMoreData(static_cast<int64_t>(page->m_reviewsData.size()) < asked * kPerSize);
        },
        RequestFailure::said([page, asked, serial, endRefreshing](const RequestError& error) {
            // The newer first page says its own outcome.
            if (serial < page->m_latestFirstPageSerial)
                return;
            // The rows are reloaded before the failure is shown. The failure receives the page
            // that was asked, the current pageNum and both retry methods.
            page->m_table->reloadData();
            endRefreshing();
            // Not a business without evaluations nor the end of them: the list says the failure.
            showPageLoadFailure(*page->m_table, failureText(error), page, asked, page->m_pageNum,
                &BusinessUserEvaluateViewController::refresh, &BusinessUserEvaluateViewController::loadMore);
        }));
}

void BusinessUserEvaluateViewController::navBarRightItemClick()
{
    // Only when isGoToLogin answers true does the edit page open, for this page's seller.
    if (!isGoToLogin())
        return;
    auto edit = std::make_shared<BusinessUserEvaluateEditViewController>();
    edit->setSellerId(m_sellerId);
    if (auto* navigation = navigationController())
        navigation->pushViewController(edit, true);
}

double BusinessUserEvaluateViewController::autoSizeCellHeight(const SurroundBusinessReviewModel& review)
{
    // A missing text is measured as the empty one. Equal texts share one cached height, and
    // nothing ever empties the map.
    auto text = review.desc.value_or("");
    auto cached = m_heightCache.find(text);
    if (cached != m_heightCache.end())
        return cached->second;
    auto height = BusinessUserEvaluateTableViewCell::heightForText(text);
    m_heightCache.emplace(std::move(text), height);
    return height;
}

int BusinessUserEvaluateViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_reviewsData.size());
}

std::shared_ptr<ui::TableViewCell> BusinessUserEvaluateViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<BusinessUserEvaluateTableViewCell>(
        table.dequeueReusableCellWithIdentifier("BusinessUserEvaluateTableViewCell"));
    cell->loadCellData(m_reviewsData.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

double BusinessUserEvaluateViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    return autoSizeCellHeight(m_reviewsData.at(static_cast<size_t>(indexPath.row)));
}
