/*
 * Turns the list screen's page tickets into requests for "rest/secondhandTradingInfo" and lands
 * each reply or failure in the paging, the table, the pull-to-refresh header and the load-more
 * footer. A reply goes to the paging first, and when the paging does not take it nothing else
 * happens. A page-1 reply also records the search it answers, which the failure path uses to
 * decide whether the shown rows may stay. A failure stops both spinners and shows a failure whose
 * retry calls askAgain with the same ticket. Cells and detail pages are built from the paging's
 * rows.
 */
#include "neighbourhood/flea/FleaMarketListLoader.h"

#include "app/BaseModel.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/RequestRoad.h"
#include "neighbourhood/flea/FleaMarketDetailViewController.h"
#include "neighbourhood/flea/FleaMarketListTableViewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"

FleaMarketListLoader::FleaMarketListLoader(std::string emptyMessage)
    : m_emptyMessage(std::move(emptyMessage))
{
}

void FleaMarketListLoader::setViews(std::shared_ptr<ui::TableView> table, std::shared_ptr<ui::RefreshControl> header,
    std::shared_ptr<ui::LoadMoreFooter> footer)
{
    m_tableView = std::move(table);
    m_refreshHeader = std::move(header);
    m_loadMoreFooter = std::move(footer);
}

std::optional<std::string> FleaMarketListLoader::chosenProjectId()
{
    auto projectId = foundation::UserDefaults::standard().string("projectId");
    if (!projectId || projectId->empty()) {
        Common::showBottomToast("请选择小区");
        endRefreshing();
        return std::nullopt;
    }
    return projectId;
}

void FleaMarketListLoader::request(RequestRoad& road, const FleaMarketPaging::Ticket& ticket, Parameters parameters)
{
    // The question is taken before the page number and size are added, so it is the same for every
    // page of one search.
    auto question = ListQuestion::of(parameters);
    parameters.emplace_back("pageNum", std::to_string(ticket.page));
    parameters.emplace_back("perSize", std::to_string(FleaMarketPaging::PerSize));
    road.getArrayFromServer(
        "rest/secondhandTradingInfo", "tradingList", std::string("GET"), parameters, "trading",
        [this, ticket, question](RecordList records) {
            std::vector<std::shared_ptr<FleaCommodityListModel>> rows;
            for (auto& record : records)
                rows.push_back(BaseModel::fromDictionary<FleaCommodityListModel>(record));
            // A reply to an older search or refresh changes nothing.
            if (!m_paging.apply(ticket, std::move(rows)))
                return;
            // Only a page-1 reply marks its question as the one the shown rows answer.
            if (ticket.page == 1)
                m_shownQuestion.answered(question);
            // The check is on all rows, not this page: an empty page 3 after two full pages shows
            // no toast.
            if (m_paging.rows().empty())
                Common::showBottomToast(m_emptyMessage);
            if (m_tableView) {
                m_tableView->hideLoadFailure();
                m_tableView->reloadData();
            }
            // Besides stopping the spinners, this sets the footer's no-more state from the rows
            // just applied.
            endRefreshing();
        },
        RequestFailure::said([this, ticket, question](const RequestError& error) {
            // The newer search or refresh says its own outcome.
            if (!m_paging.isCurrent(ticket))
                return;
            // The items of another search or category are no answer to the one asked.
            if (!m_shownQuestion.isShown(question))
                m_paging.dropRows();
            if (m_tableView)
                m_tableView->reloadData();
            if (m_refreshHeader)
                m_refreshHeader->endRefreshing();
            if (m_loadMoreFooter)
                m_loadMoreFooter->endLoading();
            // Neither no items nor the end of them: the list says the failure and asks for the same page again.
            if (!m_tableView) {
                Common::showBottomToast(failureText(error));
                return;
            }
            // The closure holds a copy of askAgain and the same ticket, so a retry asks for the
            // very page that failed, for example page 3 again.
            showListLoadFailure(*m_tableView, failureText(error), [askAgain = askAgain, ticket] {
                if (askAgain)
                    askAgain(ticket);
            });
        }));
}

void FleaMarketListLoader::endRefreshing()
{
    if (m_refreshHeader)
        m_refreshHeader->endRefreshing();
    if (m_loadMoreFooter) {
        m_loadMoreFooter->endLoading();
        m_loadMoreFooter->setNoMoreData(m_paging.noMoreData());
    }
}

std::shared_ptr<ui::TableViewCell> FleaMarketListLoader::cellForRow(ui::TableView& table, int row) const
{
    auto cell = std::dynamic_pointer_cast<FleaMarketListTableViewCell>(
        table.dequeueReusableCellWithIdentifier(FleaMarketListTableViewCell::ReuseIdentifier));
    // A dequeued cell of another type fails the cast, and a fresh cell is made.
    if (!cell)
        cell = FleaMarketListTableViewCell::make();
    auto& rows = m_paging.rows();
    // A row outside the rows gets the cell without new data.
    if (row >= 0 && static_cast<size_t>(row) < rows.size())
        cell->loadCellData(*rows[static_cast<size_t>(row)]);
    return cell;
}

std::shared_ptr<ui::ViewController> FleaMarketListLoader::detailForRow(int row) const
{
    auto& rows = m_paging.rows();
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return nullptr;
    auto detail = std::make_shared<FleaMarketDetailViewController>();
    // An item without stId gets an empty order id.
    detail->setOrderId(rows[static_cast<size_t>(row)]->stId.value_or(""));
    return detail;
}
