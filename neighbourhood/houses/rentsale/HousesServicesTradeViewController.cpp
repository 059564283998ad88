/*
 * Drives the rent or sale list page. viewDidLoad builds the table under the filter bar, asks for
 * the room layouts, and wires the drop-down, the refresh header and the load-more footer to
 * chooseFilter, refresh and loadMore through weak pointers. Every path ends in
 * getBuyListDataFromServer, which reads m_pageNum, so refresh sets it to 1 and loadMore raises it
 * before asking. Each request takes a serial, and any answer issued before the latest page-1
 * request is dropped. m_shownQuestion records which filter the shown rows answer. Tapping the
 * estate heading pushes the neighbourhood picker, whose choice comes back through
 * setSelectedNeighborhoodId.
 */
#include "neighbourhood/houses/rentsale/HousesServicesTradeViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "neighbourhood/houses/rentsale/HouseServiceAgentTableViewCell.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

void HousesServicesTradeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    m_buyListArray.clear();
    m_roomTypeArray.clear();
    getRoomTypeDataFromServer();
    std::vector<std::string> prices;
    // recordType "1" is rent and "2" is sale; any other value leaves the title unset and the price
    // heading with no options.
    if (m_recordType == "1") {
        setTitle("租房");
        prices = { "0-1000", "1000-2000", "2000-3000", "3000以上", "显示全部" };
    } else if (m_recordType == "2") {
        setTitle("买房");
        prices = { "0-50万", "50-100万", "100-150万", "150-200万", "200万以上", "显示全部" };
    }
    setNavBarLeftItemAsBackArrow();
    auto& defaults = foundation::UserDefaults::standard();
    // The estate starts as the one kept in UserDefaults, or "" when none is kept.
    m_projectId = defaults.string("projectId").value_or("");
    m_projectName = defaults.string("projectName").value_or("");
    auto self = std::static_pointer_cast<HousesServicesTradeViewController>(shared_from_this());
    auto bounds = view()->bounds();
    // The table starts below the filter bar's height and fills the rest; viewWillLayoutSubviews
    // repeats this when the size changes.
    m_buyListTable = ui::make<ui::TableView>(ui::Rect(0, CommonFilterDropDown::kBarHeight, bounds.width(),
        bounds.height() - CommonFilterDropDown::kBarHeight));
    m_buyListTable->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_buyListTable->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_buyListTable->registerCell("HouseServiceAgentTableViewCell", [] { return HouseServiceAgentTableViewCell::make(); });
    view()->addSubview(m_buyListTable);
    m_dropDown = CommonFilterDropDown::make();
    // Headings are numbered from 1 in the calls that follow: 1 is the estate, 2 the price bands, 3
    // the room layouts.
    m_dropDown->install(*view(), 0, { m_projectName, "价格", "厅室" },
        std::static_pointer_cast<CommonFilterDataViewDelegate>(self));
    m_dropDown->setFilterData(2, prices);
    // The drop-down and the table keep these callbacks, and the page keeps them, so a strong
    // capture would make a cycle.
    std::weak_ptr<HousesServicesTradeViewController> weak = self;
    m_dropDown->onChoose = [weak](int title, int row) {
        if (auto page = weak.lock())
            page->chooseFilter(title, row);
    };
    // The list starts with no layout chosen, prices from 0 up to kTopBound, and page 1.
    m_selRoomType = -1;
    m_minPrice = "0";
    m_maxPrice = kTopBound;
    m_pageNum = 1;
    auto header = std::make_shared<ui::RefreshControl>();
    header->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refresh();
    };
    m_buyListTable->setRefreshHeader(header);
    auto footer = std::make_shared<ui::LoadMoreFooter>();
    footer->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_buyListTable->setLoadMoreFooter(footer);
}

void HousesServicesTradeViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Every appearance, including a return from the detail or the picker, reloads from page 1.
    refresh();
}

void HousesServicesTradeViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad has built the table and the drop-down.
    if (!m_buyListTable)
        return;
    auto bounds = view()->bounds();
    m_buyListTable->setFrame(ui::Rect(0, CommonFilterDropDown::kBarHeight, bounds.width(),
        bounds.height() - CommonFilterDropDown::kBarHeight));
    m_dropDown->layout(bounds);
}

void HousesServicesTradeViewController::getRoomTypeDataFromServer()
{
    auto page = std::static_pointer_cast<HousesServicesTradeViewController>(shared_from_this());
    getOrignStringFromServer(
        "rest/houseInfo", "houseSelector", std::string("GET"), Parameters {},
        [](const std::string& text) { return HouseSelectorModel::readGroups(text, { "roomType" }); },
        [page](HouseSelectorModel::Groups groups) {
            // The groups were read with the single key "roomType", so the first group holds the
            // layouts.
            page->m_roomTypeArray = std::move(groups.front());
            page->m_dropDown->hideOptionsFailure();
            std::vector<std::string> labels;
            for (auto& option : page->m_roomTypeArray)
                labels.push_back(option.detailName.value_or(""));
            // "显示全部" comes last, so its row equals m_roomTypeArray.size(), which listParameters
            // treats as no choice.
            labels.push_back("显示全部");
            page->m_dropDown->setFilterData(3, labels);
        },
        // Layouts that did not come are not a list without them: the list says the failure, with a way to ask
        // again.
        RequestFailure::said([page](const RequestError& error) {
            // The retry calls this method again, and a success hides the failure.
            page->m_dropDown->showOptionsFailure(
                failureText(error), askingAgain(page, &HousesServicesTradeViewController::getRoomTypeDataFromServer));
        }));
}

std::pair<std::string, std::string> HousesServicesTradeViewController::getMinMaxPriceByIndexRow(int row) const
{
    // The sale bands follow their labels, in ten thousands of yuan as the sale listings give their prices.
    int bands = m_recordType == "2" ? 5 : 4;
    int step = m_recordType == "2" ? 50 : 1000;
    if (row < 0 || row >= bands)
        return { "0", kTopBound };
    return { std::to_string(row * step), row == bands - 1 ? kTopBound : std::to_string((row + 1) * step) };
}

void HousesServicesTradeViewController::FilterTableData(CommonFilterDataView&, const std::vector<std::string>& filter)
{
    // toggle reports whether a heading opened. The estate heading shows no options of its own: the
    // bar is reset and the picker is pushed instead.
    bool open = m_dropDown->toggle(filter);
    if (open && m_dropDown->headSelBtnTag() == 1) {
        m_dropDown->resetFilter();
        auto picker = std::make_shared<SelectNeighborhoodViewController>();
        picker->setDelegate(std::static_pointer_cast<SelectNeighborhoodDelegate>(
            std::static_pointer_cast<HousesServicesTradeViewController>(shared_from_this())));
        if (auto* navigation = navigationController())
            navigation->pushViewController(picker, true);
    }
}

void HousesServicesTradeViewController::chooseFilter(int title, int row)
{
    if (title == 3) {
        // The row is stored unchecked; listParameters decides whether it names a layout.
        m_selRoomType = row;
    } else if (title == 2) {
        m_selAvgPrice = row;
        std::tie(m_minPrice, m_maxPrice) = getMinMaxPriceByIndexRow(row);
    }
    // Any choice restarts the list at page 1.
    refresh();
}

void HousesServicesTradeViewController::setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
    const std::optional<std::string>& projectName, const std::optional<std::string>&)
{
    m_projectId = projectId.value_or("");
    m_projectName = projectName.value_or("");
    // Only heading 1 is retitled; the price and layout choices stay.
    m_dropDown->filterView()->setFilterTitle(1, m_projectName);
    refresh();
}

Parameters HousesServicesTradeViewController::listParameters() const
{
    // Prices go as text, so the open top is sent as kTopBound.
    Parameters parameters { { "recordType", m_recordType }, { "projectId", m_projectId },
        { "pageSize", std::to_string(kPageSize) }, { "pageNum", std::to_string(m_pageNum) },
        { "minPrice", m_minPrice }, { "maxPrice", m_maxPrice } };
    // "显示全部" and a row of an older room-layout list choose nothing.
    if (m_selRoomType >= 0 && static_cast<size_t>(m_selRoomType) < m_roomTypeArray.size())
        parameters.emplace_back("roomTypeId", m_roomTypeArray[static_cast<size_t>(m_selRoomType)].detailId.value_or(""));
    return parameters;
}

void HousesServicesTradeViewController::refresh()
{
    m_pageNum = 1;
    getBuyListDataFromServer();
}

void HousesServicesTradeViewController::loadMore()
{
    // More is asked only when the list holds exactly full pages. For example, on page 2 with 20
    // rows it asks for page 3; with 17 rows the last page was short, so it only stops the footer's
    // spinner.
    if (static_cast<int64_t>(m_buyListArray.size()) != m_pageNum * kPageSize) {
        if (auto footer = m_buyListTable->loadMoreFooter(); footer && footer->isLoading())
            footer->endLoading();
        return;
    }
    ++m_pageNum;
    getBuyListDataFromServer();
}

void HousesServicesTradeViewController::getBuyListDataFromServer()
{
    auto page = std::static_pointer_cast<HousesServicesTradeViewController>(shared_from_this());
    // The page number is captured because m_pageNum can change before the answer arrives.
    auto asked = m_pageNum;
    auto serial = ++m_requestSerial;
    // A new page-1 request makes every earlier request, on any page, stale.
    if (asked == 1)
        m_latestFirstPageSerial = serial;
    auto parameters = listParameters();
    // The question fingerprints these parameters, so a failure can tell whether the shown rows
    // answer it.
    auto question = ListQuestion::of(parameters);
    getArrayFromServer(
        "rest/houseInfo", "houseList", std::string("GET"), parameters, "house",
        [page, asked, serial, question](RecordList records) {
            // An answer issued before the latest page-1 request is ignored, for example a page-2
            // answer that arrives after a filter change.
            if (serial < page->m_latestFirstPageSerial)
                return;
            if (asked == 1) {
                // Page 1 replaces the rows and records its filter as the one shown; later pages
                // append.
                page->m_buyListArray.clear();
                page->m_shownQuestion.answered(question);
            }
            for (auto& record : records)
                page->m_buyListArray.emplace_back(record);
            if (auto header = page->m_buyListTable->refreshHeader())
                header->endRefreshing();
            if (auto footer = page->m_buyListTable->loadMoreFooter()) {
                footer->endLoading();
                // A short page ends the list. For example, page 2 answered with 4 rows leaves 14,
                // which is below 20.
                footer->setNoMoreData(static_cast<int64_t>(page->m_buyListArray.size()) < asked * kPageSize);
            }
            page->m_buyListTable->hideLoadFailure();
            page->m_buyListTable->reloadData();
        },
        RequestFailure::said([page, asked, serial, question](const RequestError& error) {
            // The newer first page says its own outcome.
            if (serial < page->m_latestFirstPageSerial)
                return;
            // The rows of another price, layout or estate are no answer to the filter asked.
            if (!page->m_shownQuestion.isShown(question))
                page->m_buyListArray.clear();
            if (auto header = page->m_buyListTable->refreshHeader())
                header->endRefreshing();
            if (auto footer = page->m_buyListTable->loadMoreFooter())
                footer->endLoading();
            page->m_buyListTable->reloadData();
            // Neither no listings nor the end of them: the list says the failure and asks for the same page again.
            showPageLoadFailure(*page->m_buyListTable, failureText(error), page, asked, page->m_pageNum,
                &HousesServicesTradeViewController::refresh, &HousesServicesTradeViewController::loadMore);
        }));
}

int HousesServicesTradeViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_buyListArray.size());
}

std::shared_ptr<ui::TableViewCell> HousesServicesTradeViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // The cast relies on the cell class registered for this identifier in viewDidLoad.
    auto cell = std::static_pointer_cast<HouseServiceAgentTableViewCell>(
        table.dequeueReusableCellWithIdentifier("HouseServiceAgentTableViewCell"));
    // at() throws when the row is beyond the list.
    cell->loadCellData(m_buyListArray.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

double HousesServicesTradeViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return HouseServiceAgentTableViewCell::kHeight;
}

void HousesServicesTradeViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    // A tap can land on a row that a refresh has already removed.
    if (static_cast<size_t>(indexPath.row) >= m_buyListArray.size())
        return;
    auto detail = std::make_shared<HousesServicesHouseDescViewController>();
    // A listing without an id opens the detail with "".
    detail->setRecordId(m_buyListArray[static_cast<size_t>(indexPath.row)].recordId.value_or(""));
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, true);
}
