/*
 * Shows "订单跟踪": the order's number and state in a header over a table of handling steps that the
 * server reports. initData must run before the view loads, because viewDidLoad builds the header
 * from the number and state it stored. Loading clears the steps and asks the server once. A reply
 * appends the steps and reloads the table, and a failure is shown on the list with a retry. Row
 * heights come from each step's text through rowHeightForText.
 */
#include "orders/PersonalCenterMyOrderTrackViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "orders/PersonalCenterMyOrderTrackCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kMargin = 10;
}

std::shared_ptr<PersonalCenterMyOrderTrackViewController> PersonalCenterMyOrderTrackViewController::self()
{
    // Needs the page to be owned by a shared_ptr; the table's data source, its delegate and the
    // request callbacks all get their reference from this.
    return std::static_pointer_cast<PersonalCenterMyOrderTrackViewController>(shared_from_this());
}

void PersonalCenterMyOrderTrackViewController::initData(
    const std::string& orderId, const std::string& orderNum, const std::string& orderState, int orderType)
{
    m_orderId = orderId;
    m_orderNum = orderNum;
    m_orderState = orderState;
    m_orderType = orderType;
}

void PersonalCenterMyOrderTrackViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("订单跟踪");
    m_orderTracks.clear();

    // Uses the number and state from initData, so calling initData later does not change the
    // header.
    m_header.emplace(m_orderNum, m_orderState);

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->registerCell(PersonalCenterMyOrderTrackCell::ReuseIdentifier, [] { return PersonalCenterMyOrderTrackCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->insertSubview(m_tableView, 0);
    // The header goes in above the table, and viewWillLayoutSubviews starts the table below the
    // header's height.
    view()->insertSubview(m_header->view(), 1);

    initBasicDataInfo();
}

void PersonalCenterMyOrderTrackViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad; the header and table do not exist yet then.
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    m_header->layout(bounds.width());
    double top = OrderTrackHeader::Height + kMargin;
    m_tableView->setFrame(ui::Rect(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

void PersonalCenterMyOrderTrackViewController::initBasicDataInfo()
{
    m_orderTracks.clear();
    getDataFromServer();
}

void PersonalCenterMyOrderTrackViewController::getDataFromServer()
{
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getOrderTrack", std::string("GET"), Parameters { { "orderId", m_orderId } }, "result",
        [page](RecordList records) {
            for (auto& record : records)
                page->m_orderTracks.push_back(BaseModel::fromDictionary<OrderTrackModel>(record));
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            // A track that did not come is not an order without steps: the list says the failure.
            showListLoadFailure(*page->m_tableView, failureText(error), page,
                &PersonalCenterMyOrderTrackViewController::getDataFromServer);
        }));
}

double PersonalCenterMyOrderTrackViewController::rowHeightForText(const std::string& trackDesc)
{
    double height = OrderTrackModel::descriptionHeight(trackDesc);
    // Examples: text 15 points high gives 120; text 60 points high gives 130. The threshold is 20,
    // so text just under it still gets a 120-point row.
    return height < 20 ? 120 : height + 70;
}

int PersonalCenterMyOrderTrackViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_orderTracks.size());
}

std::shared_ptr<ui::TableViewCell> PersonalCenterMyOrderTrackViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PersonalCenterMyOrderTrackCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterMyOrderTrackCell::ReuseIdentifier));
    if (!cell)
        cell = PersonalCenterMyOrderTrackCell::make();
    // A row outside the loaded steps is returned blank rather than indexing past the vector.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_orderTracks.size()))
        cell->setCellText(*m_orderTracks[static_cast<size_t>(indexPath.row)]);
    return cell;
}

double PersonalCenterMyOrderTrackViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_orderTracks.size()))
        return 120;
    return rowHeightForText(m_orderTracks[static_cast<size_t>(indexPath.row)]->trackDesc.value_or(""));
}
