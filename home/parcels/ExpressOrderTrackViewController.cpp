/*
 * Runs the parcel-tracking page. viewDidLoad builds the header and table, then calls
 * initBasicDataInfo, which registers the row factory, fills the header from the parcel set
 * beforehand and requests its steps. An answer replaces m_orderTrackList and reloads the table,
 * while a failure is shown in the list with a retry. The table then asks for rows, cells and
 * heights, each height taken from its step's description.
 */
#include "home/parcels/ExpressOrderTrackViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "home/parcels/ExpressOrderTrackTableViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kMargin = 10;
}

std::shared_ptr<ExpressOrderTrackViewController> ExpressOrderTrackViewController::self()
{
    // Needs the page to be held by a shared_ptr; the table and the request callbacks reach the
    // page through it.
    return std::static_pointer_cast<ExpressOrderTrackViewController>(shared_from_this());
}

void ExpressOrderTrackViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("订单跟踪");
    setNavBarLeftItemAsBackArrow();

    auto root = view();
    // Created with empty texts; initBasicDataInfo later puts the parcel's id and state in.
    m_header.emplace(std::string(), std::string());

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    root->insertSubview(m_tableView, 0);
    root->insertSubview(m_header->view(), 1);

    // Must follow the table's creation, since it registers cells on the table.
    initBasicDataInfo();
}

void ExpressOrderTrackViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    m_header->layout(bounds.width());
    // The table starts below the header and a 10-point gap.
    double top = OrderTrackHeader::Height + kMargin;
    m_tableView->setFrame(ui::Rect(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

void ExpressOrderTrackViewController::initBasicDataInfo()
{
    m_orderTrackList.clear();
    m_tableView->registerCell(
        ExpressOrderTrackTableViewCell::ReuseIdentifier, [] { return ExpressOrderTrackTableViewCell::make(); });
    // Without a parcel the header stays empty, no request is made and the list has no rows.
    if (!m_expressOrderModel)
        return;
    m_header->numberLabel()->setText(m_expressOrderModel->expressId.value_or(""));
    setExpressOrderStatus(m_expressOrderModel->stateId);
    getExpressOrderTrackDataFromServer();
}

void ExpressOrderTrackViewController::setExpressOrderStatus(const std::optional<std::string>& code)
{
    // An absent state leaves the label as it is; a state with no text empties it.
    if (!code)
        return;
    m_header->stateLabel()->setText(ExpressOrderModel::stateText(code));
}

void ExpressOrderTrackViewController::getExpressOrderTrackDataFromServer()
{
    // The callbacks hold the page strongly, so it lives until the answer comes.
    auto page = self();
    getArrayFromServer(
        "rest/expressManageInfo", "getExpressOrderTrackInfoByExpressId", std::string("GET"),
        Parameters { { "expressId", m_expressOrderModel ? m_expressOrderModel->expressId.value_or("") : "" } },
        "express",
        [page](RecordList records) {
            // Cleared before filling, so a retry replaces the steps instead of adding to them.
            page->m_orderTrackList.clear();
            for (auto& record : records)
                page->m_orderTrackList.push_back(BaseModel::fromDictionary<OrderTrackModel>(record));
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            // A track that did not come is not a parcel without steps: the list says the failure.
            showListLoadFailure(*page->m_tableView, failureText(error), page,
                &ExpressOrderTrackViewController::getExpressOrderTrackDataFromServer);
        }));
}

double ExpressOrderTrackViewController::rowHeightForDescription(const std::string& trackDesc)
{
    double height = OrderTrackModel::descriptionHeight(trackDesc);
    // A description 12 points high gives 70; one 40 high gives 90, and the cell's layout then
    // leaves it 90 − 45 = 45 points.
    return height < 20 ? 70 : height + 50;
}

int ExpressOrderTrackViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_orderTrackList.size());
}

std::shared_ptr<ui::TableViewCell> ExpressOrderTrackViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<ExpressOrderTrackTableViewCell>(
        table.dequeueReusableCellWithIdentifier(ExpressOrderTrackTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = ExpressOrderTrackTableViewCell::make();
    // A row outside the list is returned without step data.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_orderTrackList.size()))
        cell->loadCellData(*m_orderTrackList[static_cast<size_t>(indexPath.row)]);
    return cell;
}

double ExpressOrderTrackViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // A row index outside the list gets the smallest height, 70.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_orderTrackList.size()))
        return 70;
    return rowHeightForDescription(m_orderTrackList[static_cast<size_t>(indexPath.row)]->trackDesc.value_or(""));
}
