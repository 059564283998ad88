/*
 * Runs the applicable-shops page. viewDidLoad builds the table, registers the shop cell and asks
 * the server once for the shops of m_goodsId. A success replaces m_shopDataArray with one
 * GrouponShop per record and reloads; a failure puts a message over the list whose retry calls the
 * same request again. Each row's dial block goes to the static dialToShop, which opens a telephone
 * URL only when WaresDetailViewController::telURL yields one.
 */
#include "groupbuy/GrouponShopListViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "groupbuy/GrouponShop.h"
#include "groupbuy/GrouponShopListTableViewCell.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/ui/Application.h"

std::shared_ptr<GrouponShopListViewController> GrouponShopListViewController::self()
{
    return std::static_pointer_cast<GrouponShopListViewController>(shared_from_this());
}

void GrouponShopListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("适用店铺");
    setNavBarLeftItemAsBackArrow();
    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::whiteColor());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The page is both data source and delegate; both casts go through self(), so the page must
    // already be owned by a shared_ptr when this runs.
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_tableView->registerCell(
        GrouponShopListTableViewCell::ReuseIdentifier, [] { return GrouponShopListTableViewCell::make(); });
    // Index 0 puts the table beneath any views the base page has already added.
    view()->insertSubview(m_tableView, 0);
    getShopListFromServer();
}

void GrouponShopListViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void GrouponShopListViewController::getShopListFromServer()
{
    // The callbacks hold the page strongly, so it stays alive until the request ends, even if it
    // has been popped.
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getGbShops", std::string("GET"), Parameters { { "goodsId", m_goodsId } }, "shop",
        [page](RecordList records) {
            // Cleared first so that a retry replaces the list rather than adding to it.
            page->m_shopDataArray.clear();
            for (auto& record : records)
                page->m_shopDataArray.push_back(BaseModel::fromDictionary<GrouponShop>(record));
            // Removes a failure message left by an earlier attempt.
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            // Shops that did not come are not a deal without shops: the list says the failure.
            showListLoadFailure(
                *page->m_tableView, failureText(error), page, &GrouponShopListViewController::getShopListFromServer);
        }));
}

void GrouponShopListViewController::dialToShop(const std::string& telNo)
{
    // telURL decides whether the number may be dialled; when it yields nothing, the tap has no
    // effect.
    if (auto url = WaresDetailViewController::telURL(telNo))
        ui::Application::shared().openURL(*url);
}

int GrouponShopListViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_shopDataArray.size());
}

std::shared_ptr<ui::TableViewCell> GrouponShopListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<GrouponShopListTableViewCell>(
        table.dequeueReusableCellWithIdentifier(GrouponShopListTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = GrouponShopListTableViewCell::make();
    // Rows outside the array get the dequeued cell unchanged instead of reading past the end.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_shopDataArray.size()))
        return cell;
    cell->loadCellData(*m_shopDataArray[static_cast<size_t>(indexPath.row)]);
    // The block captures nothing because dialToShop is static, so the cell never holds on to the
    // page.
    cell->dialToShopBlock = [](const std::string& telNo) { dialToShop(telNo); };
    return cell;
}

double GrouponShopListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return GrouponShopListTableViewCell::Height;
}
