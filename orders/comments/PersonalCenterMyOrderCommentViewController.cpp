/*
 * Comment list for one order's goods. The page requests the order detail when it loads and again
 * each time it appears, and keeps the parsed order in m_order. It shows one row per goods line,
 * with the comment button enabled unless the line is marked reviewed. A row's tap comes back
 * through the cell delegate, and toComment opens a goods comment page for that line and the order.
 */
#include "orders/comments/PersonalCenterMyOrderCommentViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "orders/comments/PersonalCenterCommodityCommentViewController.h"
#include "platform/ui/NavigationController.h"

std::shared_ptr<PersonalCenterMyOrderCommentViewController> PersonalCenterMyOrderCommentViewController::self()
{
    return std::static_pointer_cast<PersonalCenterMyOrderCommentViewController>(shared_from_this());
}

void PersonalCenterMyOrderCommentViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("订单评价");
    setNavBarLeftItemAsBackArrow();
    // The table fills the view and is inserted at index 0, behind every other subview.
    m_table = ui::make<ui::TableView>(view()->bounds());
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_table->registerCell(PersonalCenterMyOrderCommentTableViewCell::ReuseIdentifier,
        [] { return PersonalCenterMyOrderCommentTableViewCell::make(); });
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->insertSubview(m_table, 0);
    requestOrder();
}

void PersonalCenterMyOrderCommentViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The order is requested again on every appearance, including the return from a comment page.
    requestOrder();
}

void PersonalCenterMyOrderCommentViewController::requestOrder()
{
    // Only order types 0 and 1 are requested; any other type leaves the list empty.
    if (m_orderType != 0 && m_orderType != 1)
        return;
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getOrderDetail", std::string("GET"), Parameters { { "orderId", m_orderId } },
        "crmOrder",
        [page](RecordList records) {
            // The goods to comment are the order's: a reply without the order is no answer, never an order
            // without goods.
            if (records.empty() && !page->m_order) {
                // The retry button calls requestOrder again; an empty reply after an order is
                // already loaded keeps that order.
                showListLoadFailure(*page->m_table, kServiceFailureText, page,
                    &PersonalCenterMyOrderCommentViewController::requestOrder);
                return;
            }
            // Each record is copied, tagged with "isDetailMaterials" before parsing, and replaces
            // m_order, so the last record wins.
            for (auto record : records) {
                record["isDetailMaterials"] = "1";
                page->m_order = BaseModel::fromDictionary<CommodityOrderDetailModel>(record);
            }
            // Any earlier failure view is cleared before the rows reload.
            page->m_table->hideLoadFailure();
            page->m_table->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            // Goods that did not come are not an order without goods: the list says the failure.
            showListLoadFailure(
                *page->m_table, failureText(error), page, &PersonalCenterMyOrderCommentViewController::requestOrder);
        }));
}

int PersonalCenterMyOrderCommentViewController::numberOfRowsInSection(ui::TableView&, int)
{
    // No rows until an order has loaded.
    return m_order ? static_cast<int>(m_order->orderBase.materialsArray.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> PersonalCenterMyOrderCommentViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PersonalCenterMyOrderCommentTableViewCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterMyOrderCommentTableViewCell::ReuseIdentifier));
    // A fresh cell is made when dequeuing gives nothing or a cell of another type.
    if (!cell)
        cell = PersonalCenterMyOrderCommentTableViewCell::make();
    // The delegate is set on every use because cells are reused.
    cell->delegate = std::static_pointer_cast<PersonalCenterMyOrderCommentDelegate>(self());
    auto count = numberOfRowsInSection(table, 0);
    // An out-of-range row gets the cell back unfilled.
    if (indexPath.row < 0 || indexPath.row >= count)
        return cell;
    auto& line = m_order->orderBase.materialsArray[static_cast<size_t>(indexPath.row)];
    // Only a value of "1" disables the button; any other value leaves the line commentable.
    cell->setCanComment(line.CommodityReviews != "1");
    // With three rows, only row 2 is marked as the last.
    cell->loadCellData(line.CommodityName.value_or(""), line.CommodityPic.value_or(""), indexPath.row + 1 == count);
    return cell;
}

void PersonalCenterMyOrderCommentViewController::toComment(PersonalCenterMyOrderCommentTableViewCell& row)
{
    // The line is found from the cell's current position, so a reused cell opens the line it now
    // shows.
    auto indexPath = m_table ? m_table->indexPathForCell(row) : std::nullopt;
    if (!m_order || !indexPath || indexPath->row < 0
        || indexPath->row >= static_cast<int>(m_order->orderBase.materialsArray.size()))
        return;
    auto& line = m_order->orderBase.materialsArray[static_cast<size_t>(indexPath->row)];
    auto editor = std::make_shared<PersonalCenterCommodityCommentViewController>();
    editor->loadBasicData(line.CommodityId.value_or(""), m_order->orderBase.orderId.value_or(""));
    // Without a navigation controller, the editor is dropped.
    if (auto* navigation = navigationController())
        navigation->pushViewController(editor, true);
}
