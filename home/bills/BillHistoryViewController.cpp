/*
 * Runs the payment history page. viewDidLoad builds the table and makes the page its data source
 * and delegate. initBasicDataInfo then registers the cell and requests the records for
 * m_buildingId and the logged-in owner's phone. A reply replaces the list and clears any failure
 * view; a failure shows one in the table, with a retry for the same building.
 */
#include "home/bills/BillHistoryViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "home/bills/BillHistoryTableViewCell.h"

void BillHistoryViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("缴费历史");
    setNavBarLeftItemAsBackArrow();
    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    // shared_from_this needs the page to be already held by a shared_ptr.
    auto self = std::static_pointer_cast<BillHistoryViewController>(shared_from_this());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->insertSubview(m_tableView, 0);
    // Runs after the table exists, because the request and its callbacks use it.
    initBasicDataInfo();
}

void BillHistoryViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can come before viewDidLoad has created the table.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void BillHistoryViewController::initBasicDataInfo()
{
    // Emptying the list first means the request below shows the asking state.
    m_billHistoryArray.clear();
    m_tableView->registerCell(BillHistoryTableViewCell::ReuseIdentifier, [] { return BillHistoryTableViewCell::make(); });
    getBillHistoryListInfoFromServerForBuildingId(m_buildingId);
}

void BillHistoryViewController::getBillHistoryListInfoFromServerForBuildingId(const std::string& buildingId)
{
    auto user = LoginConfig::Instance().getUserInfo();
    // Without an owner phone the records are asked for with an empty one, which names nobody's records.
    auto phone = user ? Common::vaildString(user->ownerPhone()) : std::string();
    // While no payments are shown, the list says it is asking until they or the failure come: never a bare page.
    if (m_billHistoryArray.empty())
        showListAsking(*m_tableView);
    // Capturing the page strongly keeps it alive until the request answers.
    auto page = std::static_pointer_cast<BillHistoryViewController>(shared_from_this());
    getArrayFromServer(
        "rest/chargeRecordInfo", "paymentRecordList", std::string("GET"),
        Parameters { { "buildingId", buildingId }, { "phone", phone } }, "paymentRecord",
        [page](RecordList records) {
            // Each reply replaces the whole list.
            page->m_billHistoryArray.clear();
            for (auto& record : records)
                page->m_billHistoryArray.push_back(BaseModel::fromDictionary<PaymentHistoryModel>(record));
            // Clears a failure view left by an earlier attempt before the rows are shown.
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page, buildingId](const RequestError& error) {
            // Records that did not come are not a house without payments: the list says the failure.
            showListLoadFailure(*page->m_tableView, failureText(error), page,
                &BillHistoryViewController::getBillHistoryListInfoFromServerForBuildingId, buildingId);
        }));
}

int BillHistoryViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_billHistoryArray.size());
}

std::shared_ptr<ui::TableViewCell> BillHistoryViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<BillHistoryTableViewCell>(
        table.dequeueReusableCellWithIdentifier(BillHistoryTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = BillHistoryTableViewCell::make();
    // Rows outside the list get a cell with no new data.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_billHistoryArray.size()))
        cell->loadCellData(*m_billHistoryArray[static_cast<size_t>(indexPath.row)]);
    return cell;
}

double BillHistoryViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return BillHistoryTableViewCell::Height;
}
