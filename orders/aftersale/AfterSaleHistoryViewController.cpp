/*
 * Lists the handling steps of one after-sale application, or of a ticket refund, and fetches them
 * again each time the page appears. viewDidLoad builds the table and makes this controller its
 * data source and delegate. loadDealRecords asks the server and replaces the step array on
 * success. Row counts, cells and heights are all read from that array. A failed fetch keeps the
 * earlier steps and shows a failure notice, passing loadDealRecords so the request can be
 * repeated.
 */
#include "orders/aftersale/AfterSaleHistoryViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "orders/aftersale/AfterSaleHistoryTableViewCell.h"

std::shared_ptr<AfterSaleHistoryViewController> AfterSaleHistoryViewController::self()
{
    // Works only once the controller is already held by a shared_ptr, as shared_from_this
    // requires.
    return std::static_pointer_cast<AfterSaleHistoryViewController>(shared_from_this());
}

void AfterSaleHistoryViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("历史详情");
    m_dealRecordDetailArray.clear();
    m_tableView = ui::make<ui::TableView>();
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->registerCell(
        AfterSaleHistoryTableViewCell::ReuseIdentifier, [] { return AfterSaleHistoryTableViewCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->insertSubview(m_tableView, 0);
}

void AfterSaleHistoryViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Refetching on every appearance means steps added elsewhere show up when the user comes back.
    loadDealRecords();
}

void AfterSaleHistoryViewController::loadDealRecords()
{
    std::string operation;
    Parameters parameters;
    // The application id wins when both ids are set. With neither, nothing is requested and the
    // table keeps what it shows.
    if (!m_afterSalesId.empty()) {
        operation = "getTbgAfterSaleDealRecordDetail";
        parameters = { { "afterSalesId", m_afterSalesId } };
    } else if (!m_ticketId.empty()) {
        operation = "getTbgAfterSaleDealRecordDetailByTicketId";
        parameters = { { "ticketId", m_ticketId } };
    } else {
        return;
    }
    // Each callback holds a strong pointer, so the page stays alive until the reply arrives.
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", operation, std::string("GET"), parameters, "tbgAfterSaleDealRecord",
        [page](RecordList records) {
            // Clearing first keeps repeated loads from stacking duplicate steps.
            page->m_dealRecordDetailArray.clear();
            for (auto& record : records)
                page->m_dealRecordDetailArray.push_back(BaseModel::fromDictionary<AfterSaleDealRecordDetail>(record));
            // Removes a notice left by an earlier failed fetch.
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            // The array is untouched here, so the steps from the last good fetch stay listed under
            // the notice.
            page->m_tableView->reloadData();
            // Records that did not come are not a case without steps: the list says the failure.
            showListLoadFailure(
                *page->m_tableView, failureText(error), page, &AfterSaleHistoryViewController::loadDealRecords);
        }));
}

void AfterSaleHistoryViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

int AfterSaleHistoryViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_dealRecordDetailArray.size());
}

std::shared_ptr<ui::TableViewCell> AfterSaleHistoryViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<AfterSaleHistoryTableViewCell>(
        table.dequeueReusableCellWithIdentifier(AfterSaleHistoryTableViewCell::ReuseIdentifier));
    // A new cell stands in when nothing reusable of this type is returned.
    if (!cell)
        cell = AfterSaleHistoryTableViewCell::make();
    // An out-of-range row gets a blank cell instead of reading past the array.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_dealRecordDetailArray.size()))
        cell->loadCellData(*m_dealRecordDetailArray[static_cast<size_t>(indexPath.row)]);
    return cell;
}

double AfterSaleHistoryViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Rows outside the array get the plain-step height.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_dealRecordDetailArray.size()))
        return 115;
    return AfterSaleHistoryTableViewCell::rowHeight(*m_dealRecordDetailArray[static_cast<size_t>(indexPath.row)]);
}
