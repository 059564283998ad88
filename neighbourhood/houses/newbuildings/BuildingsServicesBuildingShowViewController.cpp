/*
 * Runs the paged showcase list of new-building projects under a filter bar with price, status and
 * category titles. viewDidLoad builds the table and installs the drop-down, and asks for the
 * status and category options. Each appearance calls refresh, which restarts at page 1. Choosing a
 * filter row stores the selection and refreshes, and listParameters turns the selections into
 * request parameters. List replies carry a serial number, so any reply from a request made before
 * the latest first-page request is dropped. Tapping a row opens the detail page with that
 * project's projectId.
 */
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingShowViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoViewController.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingShowTableViewCell.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

namespace {

// Rows 0 to 6 are 5000-wide price ranges from getMinMaxPriceByIndexRow; row 7 is "show all", which
// maps to the full range "0" to kTopBound.
const std::vector<std::string> kPriceLabels { "0-5k", "5k-10k", "10k-15k", "15k-20k", "20k-25k", "25k-30k", "30k以上",
    "显示全部" };

// Unset names show as empty rows.
std::vector<std::string> labelsOf(const std::vector<ProjectSelectorModel>& options)
{
    std::vector<std::string> labels;
    for (auto& option : options)
        labels.push_back(option.detailName.value_or(""));
    // Appended last, so its row index equals options.size(), which chosenId rejects.
    labels.push_back("显示全部");
    return labels;
}

// The option's id when the chosen row is one of the options; "显示全部" and stale rows choose nothing.
std::optional<std::string> chosenId(const std::vector<ProjectSelectorModel>& options, int row)
{
    if (row < 0 || static_cast<size_t>(row) >= options.size())
        return std::nullopt;
    // An option without an id is still sent, with an empty id.
    return options[static_cast<size_t>(row)].detailId.value_or("");
}

}

void BuildingsServicesBuildingShowViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("楼盘展示");
    setNavBarLeftItemAsBackArrow();
    m_buildingShowListArray.clear();
    m_salesStatusArray.clear();
    m_projectCategoryArray.clear();
    // -1 means nothing chosen, so listParameters adds no filter for it.
    m_salesStatusSel = m_projectCategorySel = m_priceRangeSel = -1;
    m_minPrice = "0";
    // The full range, used until a price row is chosen.
    m_maxPrice = kTopBound;
    auto self = std::static_pointer_cast<BuildingsServicesBuildingShowViewController>(shared_from_this());
    auto bounds = view()->bounds();
    m_buildingShowTableView = ui::make<ui::TableView>(ui::Rect(0, CommonFilterDropDown::kBarHeight, bounds.width(),
        bounds.height() - CommonFilterDropDown::kBarHeight));
    m_buildingShowTableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_buildingShowTableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_buildingShowTableView->registerCell(
        "BuildingsServicesBuildingShowTableViewCell", [] { return BuildingsServicesBuildingShowTableViewCell::make(); });
    view()->addSubview(m_buildingShowTableView);

    m_dropDown = CommonFilterDropDown::make();
    // Titles are addressed from 1 in setFilterData and onChoose: 1 price, 2 status, 3 category.
    m_dropDown->install(*view(), 0, { "价格", "状态", "类型" }, std::static_pointer_cast<CommonFilterDataViewDelegate>(self));
    // The drop-down and refresh controls are held by the page, so their callbacks capture it
    // weakly to avoid a reference cycle.
    std::weak_ptr<BuildingsServicesBuildingShowViewController> weak = self;
    m_dropDown->onChoose = [weak](int title, int row) {
        if (auto page = weak.lock())
            page->chooseFilter(title, row);
    };
    getProjectSelectorFromServer();
    // Prices are local and are set at once; statuses and categories wait for the options reply.
    m_dropDown->setFilterData(1, kPriceLabels);

    m_pageNum = 1;
    auto header = std::make_shared<ui::RefreshControl>();
    header->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refresh();
    };
    m_buildingShowTableView->setRefreshHeader(header);
    auto footer = std::make_shared<ui::LoadMoreFooter>();
    footer->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_buildingShowTableView->setLoadMoreFooter(footer);
}

void BuildingsServicesBuildingShowViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Every appearance reloads from page 1, including the first one and a return from the detail
    // page.
    refresh();
}

void BuildingsServicesBuildingShowViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_buildingShowTableView)
        return;
    auto bounds = view()->bounds();
    m_buildingShowTableView->setFrame(ui::Rect(0, CommonFilterDropDown::kBarHeight, bounds.width(),
        bounds.height() - CommonFilterDropDown::kBarHeight));
    m_dropDown->layout(bounds);
}

void BuildingsServicesBuildingShowViewController::getProjectSelectorFromServer()
{
    auto page = std::static_pointer_cast<BuildingsServicesBuildingShowViewController>(shared_from_this());
    getOrignStringFromServer(
        "rest/projectInfo", "projectSelector", std::string("GET"), Parameters {}, ProjectSelectorModel::readSelectors,
        [page](ProjectSelectorModel::Selectors selectors) {
            // The option lists replace any earlier ones, so a later reply updates the bar.
            page->m_salesStatusArray = std::move(selectors.salesStatus);
            page->m_projectCategoryArray = std::move(selectors.projectCategory);
            // Clears a failure shown by an earlier attempt before the lists are filled.
            page->m_dropDown->hideOptionsFailure();
            page->m_dropDown->setFilterData(2, labelsOf(page->m_salesStatusArray));
            page->m_dropDown->setFilterData(3, labelsOf(page->m_projectCategoryArray));
        },
        // Statuses and categories that did not come are not a showcase without them: their lists say the
        // failure, with a way to ask again.
        RequestFailure::said([page](const RequestError& error) {
            page->m_dropDown->showOptionsFailure(failureText(error),
                askingAgain(page, &BuildingsServicesBuildingShowViewController::getProjectSelectorFromServer));
        }));
}

// Row 2 gives "10000" to "15000" and row 6 gives "30000" to kTopBound; any row outside 0 to 6,
// including -1 and "show all", gives "0" to kTopBound.
std::pair<std::string, std::string> BuildingsServicesBuildingShowViewController::getMinMaxPriceByIndexRow(int row)
{
    if (row < 0 || row > 6)
        return { "0", kTopBound };
    auto low = std::to_string(row * 5000);
    return { low, row == 6 ? kTopBound : std::to_string((row + 1) * 5000) };
}

void BuildingsServicesBuildingShowViewController::FilterTableData(CommonFilterDataView&, const std::vector<std::string>& filter)
{
    m_dropDown->toggle(filter);
}

void BuildingsServicesBuildingShowViewController::chooseFilter(int title, int row)
{
    // The price row and its bounds are stored together; any other title number still refreshes.
    if (title == 1) {
        m_priceRangeSel = row;
        std::tie(m_minPrice, m_maxPrice) = getMinMaxPriceByIndexRow(row);
    } else if (title == 2) {
        m_salesStatusSel = row;
    } else if (title == 3) {
        m_projectCategorySel = row;
    }
    refresh();
}

Parameters BuildingsServicesBuildingShowViewController::listParameters() const
{
    Parameters parameters { { "pageSize", std::to_string(kPageSize) }, { "pageNum", std::to_string(m_pageNum) } };
    // Row 7 passes this check, so "show all" sends the full range rather than no price.
    if (m_priceRangeSel != -1 && static_cast<size_t>(m_priceRangeSel) < kPriceLabels.size()) {
        parameters.emplace_back("minPrice", m_minPrice);
        parameters.emplace_back("maxPrice", m_maxPrice);
    }
    // Sent only when the row names an option; "show all" and -1 send nothing.
    if (auto status = chosenId(m_salesStatusArray, m_salesStatusSel))
        parameters.emplace_back("salesStatus", *status);
    if (auto category = chosenId(m_projectCategoryArray, m_projectCategorySel))
        parameters.emplace_back("projectCategory", *category);
    return parameters;
}

void BuildingsServicesBuildingShowViewController::refresh()
{
    m_pageNum = 1;
    getBuildingListDataFromServer();
}

void BuildingsServicesBuildingShowViewController::loadMore()
{
    // Another page is asked only when every page so far came back full: after 2 pages the list
    // must hold exactly 2 × kPageSize entries, and fewer means the last page was short, so the
    // footer just stops loading.
    if (static_cast<int64_t>(m_buildingShowListArray.size()) != m_pageNum * kPageSize) {
        if (auto footer = m_buildingShowTableView->loadMoreFooter(); footer && footer->isLoading())
            footer->endLoading();
        return;
    }
    ++m_pageNum;
    getBuildingListDataFromServer();
}

void BuildingsServicesBuildingShowViewController::getBuildingListDataFromServer()
{
    auto page = std::static_pointer_cast<BuildingsServicesBuildingShowViewController>(shared_from_this());
    // Captures the page number at request time, since m_pageNum may change before the reply.
    auto asked = m_pageNum;
    // Every request gets a new serial; a first-page request records its own as the latest.
    auto serial = ++m_requestSerial;
    if (asked == 1)
        m_latestFirstPageSerial = serial;
    // Stops both controls and clears the no-more-data mark, which the reply sets again if its page
    // was short.
    auto endRefreshing = [page] {
        if (auto header = page->m_buildingShowTableView->refreshHeader())
            header->endRefreshing();
        if (auto footer = page->m_buildingShowTableView->loadMoreFooter()) {
            footer->endLoading();
            footer->setNoMoreData(false);
        }
    };
    getArrayFromServer(
        "rest/projectInfo", "projectShowList", std::string("GET"), listParameters(), "project",
        [page, asked, serial, endRefreshing](RecordList records) {
            // A page 2 request with serial 5 followed by a refresh with serial 6 has its reply
            // dropped, so it cannot append to the new list.
            if (serial < page->m_latestFirstPageSerial)
                return;
            // The old list stays visible until the new first page arrives, then is replaced.
            if (asked == 1)
                page->m_buildingShowListArray.clear();
            for (auto& record : records)
                page->m_buildingShowListArray.emplace_back(record);
            endRefreshing();
            // A reply to page 3 that leaves fewer than 3 × kPageSize entries marks the end of the
            // list.
            if (auto footer = page->m_buildingShowTableView->loadMoreFooter();
                footer && static_cast<int64_t>(page->m_buildingShowListArray.size()) < asked * kPageSize)
                footer->setNoMoreData(true);
            // Removes a failure shown by an earlier request once a page arrives.
            page->m_buildingShowTableView->hideLoadFailure();
            page->m_buildingShowTableView->reloadData();
        },
        RequestFailure::said([page, asked, serial](const RequestError& error) {
            // The newer first page says its own outcome.
            if (serial < page->m_latestFirstPageSerial)
                return;
            if (auto header = page->m_buildingShowTableView->refreshHeader())
                header->endRefreshing();
            if (auto footer = page->m_buildingShowTableView->loadMoreFooter())
                footer->endLoading();
            page->m_buildingShowTableView->reloadData();
            // Neither no listings nor the end of them: the list says the failure and asks for the same page again.
            showPageLoadFailure(*page->m_buildingShowTableView, failureText(error), page, asked, page->m_pageNum,
                &BuildingsServicesBuildingShowViewController::refresh,
                &BuildingsServicesBuildingShowViewController::loadMore);
        }));
}

int BuildingsServicesBuildingShowViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_buildingShowListArray.size());
}

std::shared_ptr<ui::TableViewCell> BuildingsServicesBuildingShowViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<BuildingsServicesBuildingShowTableViewCell>(
        table.dequeueReusableCellWithIdentifier("BuildingsServicesBuildingShowTableViewCell"));
    cell->loadCellData(m_buildingShowListArray.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

double BuildingsServicesBuildingShowViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return BuildingsServicesBuildingShowTableViewCell::kHeight;
}

void BuildingsServicesBuildingShowViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    // Ignores a tap on a row the list no longer holds.
    if (static_cast<size_t>(indexPath.row) >= m_buildingShowListArray.size())
        return;
    auto detail = std::make_shared<BuildingsServicesBuildingInfoViewController>();
    // An unset projectId is passed as an empty string.
    detail->setProjectId(m_buildingShowListArray[static_cast<size_t>(indexPath.row)].projectId.value_or(""));
    // The detail page is pushed only when this page sits in a navigation controller.
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, true);
}
