#pragma once

#include "app/ListLoadFailure.h"
#include "app/Record.h"
#include "neighbourhood/flea/FleaMarketPaging.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class RequestRoad;

namespace ui {
class LoadMoreFooter;
class RefreshControl;
class TableView;
class TableViewCell;
class ViewController;
}

// The paging of a flea-market item list together with its table, pull-to-refresh header and load-more footer:
// how a page is asked for and how its reply, or its failure, lands in them. A reply that is no longer current
// changes nothing.
class FleaMarketListLoader {
public:
    // The toast shown when page 1 comes back empty.
    explicit FleaMarketListLoader(std::string emptyMessage);

    void setViews(std::shared_ptr<ui::TableView> table, std::shared_ptr<ui::RefreshControl> header,
        std::shared_ptr<ui::LoadMoreFooter> footer);
    // How the screen asks for a page again, from the failure the list shows when it did not come.
    std::function<void(const FleaMarketPaging::Ticket&)> askAgain;

    FleaMarketPaging& paging() { return m_paging; }
    const FleaMarketPaging& paging() const { return m_paging; }

    // The project chosen on the device; without one, a toast asks for it and the loading ends.
    std::optional<std::string> chosenProjectId();
    // Asks the screen's road for the ticket's page with these parameters, the page number and size added last.
    // The road keeps the screen, and so this loader, alive until the reply has run.
    void request(RequestRoad& road, const FleaMarketPaging::Ticket& ticket, Parameters parameters);
    // A list row's cell, filled with its item when the row is one of the rows.
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, int row) const;
    // The detail page of the row's item; none for a row outside the rows.
    std::shared_ptr<ui::ViewController> detailForRow(int row) const;

    // Stops the header and footer; the footer says there is no more once the rows end short of a page.
    void endRefreshing();

private:
    FleaMarketPaging m_paging;
    ListQuestion m_shownQuestion;
    std::string m_emptyMessage;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::RefreshControl> m_refreshHeader;
    std::shared_ptr<ui::LoadMoreFooter> m_loadMoreFooter;
};
