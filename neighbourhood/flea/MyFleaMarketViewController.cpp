/*
 * Lists the signed-in resident's own flea-market items. viewDidLoad builds the table with its
 * refresh header and load-more footer, hands them to m_loader and asks for page 1. Refresh,
 * load-more and the loader's askAgain all go through request, which needs a chosen project and a
 * signed-in resident before m_loader sends the query. Rows, cells and detail pages come from
 * m_loader. A swipe runs deleteRow, which posts delTrading and reads the reply with deletionOf;
 * deleted() removes the row on confirmation. m_deleting allows one deletion in flight per item,
 * and m_listingChanges triggers a reload in viewWillAppear.
 */
#include "neighbourhood/flea/MyFleaMarketViewController.h"

#include "app/AppConfig.h"
#include "app/Changes.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "neighbourhood/flea/FleaMarketListTableViewCell.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

#include <algorithm>

std::shared_ptr<MyFleaMarketViewController> MyFleaMarketViewController::self()
{
    // shared_from_this needs the controller to be owned by a std::shared_ptr; otherwise it throws
    // std::bad_weak_ptr.
    return std::static_pointer_cast<MyFleaMarketViewController>(shared_from_this());
}

void MyFleaMarketViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我的跳蚤市场");
    setNavBarLeftItemAsBackArrow();
    // The table's controls are owned through this controller, so their closures hold only a weak
    // pointer and do nothing once the page is gone.
    std::weak_ptr<MyFleaMarketViewController> weak = self();

    m_tableView = ui::make<ui::TableView>(view()->bounds());
    m_tableView->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->registerCell(
        FleaMarketListTableViewCell::ReuseIdentifier, [] { return FleaMarketListTableViewCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_refreshHeader = std::make_shared<ui::RefreshControl>();
    m_refreshHeader->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->getWaresDataFromServer();
    };
    m_tableView->setRefreshHeader(m_refreshHeader);
    m_loadMoreFooter = std::make_shared<ui::LoadMoreFooter>();
    m_loadMoreFooter->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_tableView->setLoadMoreFooter(m_loadMoreFooter);
    m_loader.setViews(m_tableView, m_refreshHeader, m_loadMoreFooter);
    // Every ticket the loader hands back goes through request, so the project and sign-in checks
    // apply to it as well.
    m_loader.askAgain = [weak](const FleaMarketPaging::Ticket& ticket) {
        if (auto page = weak.lock())
            page->request(ticket);
    };
    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_tableView, 0);

    getWaresDataFromServer();
}

void MyFleaMarketViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Back on screen after an item was published or removed elsewhere: the list as it is now.
    if (m_listingChanges.take() && m_tableView)
        getWaresDataFromServer();
}

void MyFleaMarketViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad has made the table.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void MyFleaMarketViewController::hideKeyBoard()
{
    if (auto* window = ui::Application::shared().keyWindow())
        window->endEditing(true);
}

void MyFleaMarketViewController::getWaresDataFromServer() { request(m_loader.paging().firstPage({})); }

void MyFleaMarketViewController::loadMore()
{
    auto next = m_loader.paging().nextPage();
    // With no further page, the footer's spinner is still stopped so load-more does not spin on.
    if (!next) {
        endRefreshing();
        return;
    }
    request(*next);
}

void MyFleaMarketViewController::request(const FleaMarketPaging::Ticket& ticket)
{
    auto projectId = m_loader.chosenProjectId();
    if (!projectId)
        return;
    // Without a resident the list would be everyone's items: nothing is asked for until one signs in.
    if (!isGoToLogin()) {
        endRefreshing();
        return;
    }
    // The query is narrowed to the chosen project and the signed-in resident's id.
    m_loader.request(*this, ticket, { { "projectId", *projectId }, { "userId", LoginConfig::Instance().userID() } });
}

void MyFleaMarketViewController::endRefreshing() { m_loader.endRefreshing(); }

void MyFleaMarketViewController::commitEditingStyle(
    ui::TableView&, ui::TableViewCellEditingStyle, const ui::IndexPath& indexPath)
{
    deleteRow(indexPath.row);
}

void MyFleaMarketViewController::deleteRow(int row)
{
    auto& rows = m_loader.paging().rows();
    // An index path may be stale once rows have been reloaded or removed.
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return;
    auto stId = rows[static_cast<size_t>(row)]->stId.value_or("");
    // An item without stId cannot be named to the server. A swipe made while the item's request is
    // pending sends nothing.
    if (stId.empty() || m_deleting.contains(stId))
        return;
    m_deleting.insert(stId);

    // The server checks that the item is the resident's. Only its word that it deleted the item takes the row
    // away: a failure, or a reply that says nothing of the item, keeps the row and says so.
    auto page = self();
    getOrignStringFromServer(
        "rest/secondhandTradingInfo", "delTrading", std::string("POST"),
        { { "stId", stId }, { "userId", LoginConfig::Instance().userID() } }, &deletionOf,
        [page, stId](bool deleted) {
            // The mark is cleared on every outcome, so the item can be swiped again after a
            // refusal or a failure.
            page->m_deleting.erase(stId);
            if (!deleted) {
                foundation::Log::warning("delTrading: the operator kept the item");
                Common::showBottomToast(kDeleteRefused);
                return;
            }
            page->deleted(stId);
        },
        RequestFailure::toast([page, stId](const RequestError&) { page->m_deleting.erase(stId); }));
}

std::optional<bool> MyFleaMarketViewController::deletionOf(const std::string& reply)
{
    // {"result":"1"} and {"result":1} give true; {"result":"0"} gives false; {"result":true}, a
    // missing "result" or a non-object reply give nothing.
    auto json = foundation::parseBoundedJson(reply);
    if (!json.is_object())
        return std::nullopt;
    auto result = json.find("result");
    if (result == json.end())
        return std::nullopt;
    if (result->is_string())
        return result->get<std::string>() == "1";
    if (result->is_number_integer())
        return result->get<long long>() == 1;
    return std::nullopt;
}

void MyFleaMarketViewController::deleted(const std::string& stId)
{
    // The rows may have been reloaded meanwhile: the row is found again by its item.
    auto& rows = m_loader.paging().rows();
    auto found = std::find_if(rows.begin(), rows.end(), [&stId](auto& each) { return each->stId == stId; });
    if (found == rows.end())
        return;
    auto index = static_cast<int>(found - rows.begin());
    // The model shrinks before the table is told, so the row count the table asks for already
    // matches the deletion.
    m_loader.paging().removeAt(static_cast<size_t>(index));
    m_tableView->deleteRowsAtIndexPaths({ ui::IndexPath { 0, index } }, ui::TableViewRowAnimation::Top);
    // Told to the other pages that show listings; this one shows the change already.
    Changes::post(Changes::Kind::Listings);
    // Consumes the change this page just posted, so its own deletion does not cause a reload on
    // the next viewWillAppear.
    m_listingChanges.take();
}

int MyFleaMarketViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_loader.paging().rows().size());
}

std::shared_ptr<ui::TableViewCell> MyFleaMarketViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    return m_loader.cellForRow(table, indexPath.row);
}

double MyFleaMarketViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return FleaMarketListTableViewCell::Height;
}

void MyFleaMarketViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    // When the loader gives no detail page for the row, the tap only deselects it.
    auto detail = m_loader.detailForRow(indexPath.row);
    if (!detail)
        return;
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, true);
}
