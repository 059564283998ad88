/*
 * Shows the handling history of one post. viewDidLoad builds a header with the post's number and
 * state and, below it, a table with this controller as data source and delegate, then asks the
 * server for the steps of the post's order id. The success callback replaces m_myDataArray and
 * reloads the table; on failure the table shows a message whose retry calls initBasicDataInfo
 * again with the same id. m_data is read only in viewDidLoad, so it must be set before the view
 * loads for its number, state and id to be used.
 */
#include "home/repairs/MyPostRepairFollowViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "home/repairs/MyPostRepairFollowTableViewCell.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {
}

std::shared_ptr<MyPostRepairFollowViewController> MyPostRepairFollowViewController::self()
{
    // shared_from_this needs the controller to be owned by a shared_ptr already; the cast gives
    // the type the callbacks and table hookups use.
    return std::static_pointer_cast<MyPostRepairFollowViewController>(shared_from_this());
}

void MyPostRepairFollowViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("报事追踪");
    setNavBarLeftItemAsBackArrow();

    m_header = ui::make<ui::View>();
    m_header->setBackgroundColor(ui::Color::whiteColor());
    m_orderIdLebel = ui::make<ui::Label>();
    m_orderIdLebel->setFont(ui::Font::systemFont(15));
    m_orderIdLebel->setTextColor(ui::Color::white(57.0 / 255));
    m_header->addSubview(m_orderIdLebel);
    m_orderState = ui::make<ui::Label>();
    m_orderState->setFont(ui::Font::systemFont(14));
    m_orderState->setTextColor(ui::Color::rgb255(246, 131, 29));
    m_header->addSubview(m_orderState);

    m_myTableView = ui::make<ui::TableView>();
    m_myTableView->setBackgroundColor(ui::Color::clear());
    m_myTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_myTableView->registerCell(
        MyPostRepairFollowTableViewCell::ReuseIdentifier, [] { return MyPostRepairFollowTableViewCell::make(); });
    m_myTableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_myTableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // Both go to the back of the view's subviews, with the header above the table.
    view()->insertSubview(m_myTableView, 0);
    view()->insertSubview(m_header, 1);

    // The number and state come with the post, so they show even when the steps do not come.
    m_orderIdLebel->setText(m_data ? m_data->orderNum.value_or("") : std::string());
    m_orderState->setText(m_data ? m_data->state.value_or("") : std::string());
    // Cleared so the table shows no rows until the steps arrive.
    m_myDataArray.clear();
    // A missing post or order id sends an empty orderId.
    initBasicDataInfo(m_data ? m_data->orderId.value_or("") : std::string());
}

void MyPostRepairFollowViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad has built the header; nothing is placed then.
    if (!m_header)
        return;
    auto bounds = view()->bounds();
    m_header->setFrame(ui::Rect(0, 0, bounds.width(), HeaderHeight));
    double width = std::max(0.0, bounds.width() - 30);
    m_orderIdLebel->setFrame(ui::Rect(15, 10, width, 24));
    m_orderState->setFrame(ui::Rect(15, 36, width, 24));
    // The table starts 10 below the header and takes the remaining height, or none if the view is
    // shorter.
    double top = HeaderHeight + 10;
    m_myTableView->setFrame(ui::Rect(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

void MyPostRepairFollowViewController::initBasicDataInfo(const std::string& orderId)
{
    // The callbacks hold a strong reference, so the controller lives until the request answers.
    auto page = self();
    getArrayFromServer(
        "rest/crmFeedBackInfo", "feedBackTrack", std::string("GET"), Parameters { { "orderId", orderId } }, "result",
        [page](RecordList records) {
            // Cleared before filling so a retry replaces the steps rather than adding to them.
            page->m_myDataArray.clear();
            for (auto& record : records)
                page->m_myDataArray.push_back(BaseModel::fromDictionary<OrderTrackModel>(record));
            // Removes any failure message left by an earlier attempt before the steps show.
            page->m_myTableView->hideLoadFailure();
            page->m_myTableView->reloadData();
        },
        RequestFailure::said([page, orderId](const RequestError& error) {
            // Steps that did not come are not a post without steps: the list says the failure.
            showListLoadFailure(*page->m_myTableView, failureText(error), page,
                &MyPostRepairFollowViewController::initBasicDataInfo, orderId);
        }));
}

int MyPostRepairFollowViewController::numberOfRowsInSection(ui::TableView&, int)
{
    // One row per step received; zero until the request succeeds.
    return static_cast<int>(m_myDataArray.size());
}

std::shared_ptr<ui::TableViewCell> MyPostRepairFollowViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<MyPostRepairFollowTableViewCell>(
        table.dequeueReusableCellWithIdentifier(MyPostRepairFollowTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = MyPostRepairFollowTableViewCell::make();
    // Only rows inside the array load data, so a negative or stale row cannot index past it.
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < m_myDataArray.size())
        cell->loadCellData(*m_myDataArray[static_cast<size_t>(indexPath.row)]);
    return cell;
}

double MyPostRepairFollowViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // Every step row has the same fixed height, since the description is limited to two lines.
    return MyPostRepairFollowTableViewCell::Height;
}
