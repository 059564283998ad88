/*
 * Lists the businesses for the project stored under "projectId". Each reply replaces the whole
 * array, and the table reads its rows from that array at a fixed height. Selecting a row pushes
 * that business's detail page, and a failed request puts a retry in the list's place.
 */
#include "neighbourhood/business/SurroundBusinessViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "neighbourhood/business/BusinessDetailViewController.h"
#include "neighbourhood/business/SurroundBusinessTableViewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

void SurroundBusinessViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("周边商家");
    setNavBarLeftItemAsBackArrow();
    m_businessArray.clear();
    auto self = std::static_pointer_cast<SurroundBusinessViewController>(shared_from_this());
    m_tableView = ui::make<ui::TableView>(view()->bounds());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_tableView->registerCell("SurroundBusinessTableViewCell", [] { return SurroundBusinessTableViewCell::make(); });
    view()->insertSubview(m_tableView, 0);
    // The first request goes out before the refresh header is installed. Its end step checks for
    // the header, so an early reply simply skips it.
    getDataFromServer();
    std::weak_ptr<SurroundBusinessViewController> weak = self;
    auto header = std::make_shared<ui::RefreshControl>();
    // Held weakly so the pull closure does not keep the page alive through its own table.
    header->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->getDataFromServer();
    };
    m_tableView->setRefreshHeader(header);
}

void SurroundBusinessViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void SurroundBusinessViewController::getDataFromServer()
{
    // The project is read anew on every request, so a pull after switching project lists the new
    // one. With no project stored, the id is empty.
    m_projectId = foundation::UserDefaults::standard().string("projectId").value_or("");
    // The reply closures hold the page strongly until the request ends.
    auto page = std::static_pointer_cast<SurroundBusinessViewController>(shared_from_this());
    auto endRefreshing = [page] {
        if (auto header = page->m_tableView->refreshHeader())
            header->endRefreshing();
    };
    getArrayFromServer(
        "rest/crmManageSellerInfo", "manageSellerList", std::string("GET"), Parameters { { "projectId", m_projectId } },
        "crmManageSeller",
        [page, endRefreshing](RecordList records) {
            // There is no paging: every reply replaces the list.
            page->m_businessArray.clear();
            for (auto& record : records)
                page->m_businessArray.emplace_back(record);
            endRefreshing();
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page, endRefreshing](const RequestError& error) {
            // The spinner stops first; then the failure is shown with getDataFromServer as its
            // retry.
            endRefreshing();
            // A list that did not come is not an estate without businesses: the failure stands in its place.
            showListLoadFailure(
                *page->m_tableView, failureText(error), page, &SurroundBusinessViewController::getDataFromServer);
        }));
}

int SurroundBusinessViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_businessArray.size());
}

std::shared_ptr<ui::TableViewCell> SurroundBusinessViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<SurroundBusinessTableViewCell>(
        table.dequeueReusableCellWithIdentifier("SurroundBusinessTableViewCell"));
    // at() throws on a row past the list instead of reading beyond it.
    auto& business = m_businessArray.at(static_cast<size_t>(indexPath.row));
    cell->loadCellData(business);
    auto url = business.telURL();
    // Replaces the action loadCellData set with one built from the same tel URL.
    cell->dialToStoreBlock = [url] {
        if (url)
            ui::Application::shared().openURL(*url);
    };
    return cell;
}

double SurroundBusinessViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return SurroundBusinessTableViewCell::kHeight;
}

void SurroundBusinessViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // Deselecting comes first, so the highlight clears even when the row is out of range and
    // nothing opens.
    table.deselectRowAtIndexPath(indexPath, true);
    if (static_cast<size_t>(indexPath.row) >= m_businessArray.size())
        return;
    auto detail = std::make_shared<BusinessDetailViewController>();
    detail->setBusinessModel(m_businessArray[static_cast<size_t>(indexPath.row)]);
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, true);
}
