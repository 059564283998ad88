/*
 * Lists the server's after-sale reasons and hands the tapped one back to the opener. viewDidLoad
 * builds the table, makes this page its data source and delegate, and calls loadReasons. A
 * successful answer replaces m_asReasonArray and reloads the table. A failed one puts a failure
 * with a retry in the list's place, and the retry calls loadReasons again. A tap passes the row's
 * reason to the handback and pops the page.
 */
#include "orders/aftersale/AfterSaleReasonViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "orders/aftersale/AfterSaleReasonTableViewCell.h"
#include "platform/ui/NavigationController.h"

std::shared_ptr<AfterSaleReasonViewController> AfterSaleReasonViewController::self()
{
    return std::static_pointer_cast<AfterSaleReasonViewController>(shared_from_this());
}

void AfterSaleReasonViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    m_asReasonArray.clear();
    m_tableView = ui::make<ui::TableView>();
    m_tableView->registerCell(
        AfterSaleReasonTableViewCell::ReuseIdentifier, [] { return AfterSaleReasonTableViewCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->insertSubview(m_tableView, 0);
    setNavBarLeftItemAsBackArrow();
    setTitle("售后原因");

    loadReasons();
}

void AfterSaleReasonViewController::loadReasons()
{
    // The closure holds the page by shared pointer, so the page stays alive for as long as the
    // request keeps the closure.
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "downloadAfterSalesReason", std::string("GET"), Parameters {}, "afterSalesReason",
        [page](RecordList records) {
            // An empty answer is taken as it comes, and the list then shows no rows.
            page->m_asReasonArray.clear();
            for (auto& record : records)
                page->m_asReasonArray.push_back(BaseModel::fromDictionary<AfterSalesReason>(record));
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            // Reasons that did not come are not a shop without reasons: the list says the failure.
            showListLoadFailure(
                *page->m_tableView, failureText(error), page, &AfterSaleReasonViewController::loadReasons);
        }));
}

void AfterSaleReasonViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The guard covers a layout pass that comes before viewDidLoad has created the table.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

int AfterSaleReasonViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_asReasonArray.size());
}

std::shared_ptr<ui::TableViewCell> AfterSaleReasonViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<AfterSaleReasonTableViewCell>(
        table.dequeueReusableCellWithIdentifier(AfterSaleReasonTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = AfterSaleReasonTableViewCell::make();
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_asReasonArray.size()))
        cell->loadCellData(*m_asReasonArray[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void AfterSaleReasonViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // A tap outside the loaded list is ignored.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_asReasonArray.size()))
        return;
    auto reason = m_asReasonArray[static_cast<size_t>(indexPath.row)];
    // The handback runs before the pop, while this page is still on the navigation stack; with no
    // handback set, a tap only closes the page.
    if (m_asReasonModel)
        m_asReasonModel(*reason);
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
