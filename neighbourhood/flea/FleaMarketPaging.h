#pragma once

#include "neighbourhood/flea/FleaCommodityListModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The rows and paging of a flea-market item list. Pages hold PerSize rows; a next page is asked for only when
// the rows loaded fill every page so far. Each first-page request starts a new generation with its filters,
// and later pages are asked with the same filters; a reply is applied for the page it was asked for, and only
// while its generation is the newest, so a slow answer to an older search or refresh never mixes into the rows.
class FleaMarketPaging {
public:
    static constexpr int PerSize = 10;

    struct Filters {
        // Sent only when not empty.
        std::string title;
        // Sent whenever a category is chosen.
        std::optional<std::string> gcId;
    };
    struct Ticket {
        int page { 1 };
        uint64_t generation { 0 };
        Filters filters;
    };

    // A request for page 1 with these filters; any reply to an earlier request will be dropped.
    Ticket firstPage(Filters filters);
    // A request for the page after the last one applied, when the rows fill every page so far.
    std::optional<Ticket> nextPage() const;
    // Whether a reply to the ticket would still be applied.
    bool isCurrent(const Ticket& ticket) const;
    // Applies a reply: page 1 replaces the rows, a later page appends. False (and nothing changes) for a reply
    // that is no longer current.
    bool apply(const Ticket& ticket, std::vector<std::shared_ptr<FleaCommodityListModel>> rows);
    // The rows end short of a full page: nothing more to ask for.
    bool noMoreData() const;
    // Drops every row: they answer a search or category no longer asked.
    void dropRows();
    // Removes one row; false for an index outside the rows.
    bool removeAt(size_t index);

    const std::vector<std::shared_ptr<FleaCommodityListModel>>& rows() const { return m_rows; }
    // The last page applied (0 before any).
    int pageNum() const { return m_pageNum; }

private:
    std::vector<std::shared_ptr<FleaCommodityListModel>> m_rows;
    int m_pageNum { 0 };
    uint64_t m_generation { 0 };
    Filters m_filters;
};
