/*
 * Keeps the rows of a paged item list and decides which replies may change them. firstPage stores
 * the filters and bumps the generation, nextPage reuses that generation and those filters, and
 * apply accepts only a current ticket before it replaces or appends the rows.
 */
#include "neighbourhood/flea/FleaMarketPaging.h"

FleaMarketPaging::Ticket FleaMarketPaging::firstPage(Filters filters)
{
    m_filters = filters;
    return { 1, ++m_generation, std::move(filters) };
}

std::optional<FleaMarketPaging::Ticket> FleaMarketPaging::nextPage() const
{
    // Example: after page 2 with 20 rows the next ticket is page 3. With 17 rows, or before any
    // page (0), there is none.
    if (m_pageNum < 1 || m_rows.size() != static_cast<size_t>(m_pageNum) * PerSize)
        return std::nullopt;
    return Ticket { m_pageNum + 1, m_generation, m_filters };
}

bool FleaMarketPaging::isCurrent(const Ticket& ticket) const
{
    if (ticket.generation != m_generation)
        return false;
    // A later page only right after the one it follows: a second answer for the same page is not appended twice.
    return ticket.page == 1 || ticket.page == m_pageNum + 1;
}

bool FleaMarketPaging::apply(const Ticket& ticket, std::vector<std::shared_ptr<FleaCommodityListModel>> rows)
{
    if (!isCurrent(ticket))
        return false;
    if (ticket.page == 1)
        m_rows.clear();
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    m_pageNum = ticket.page;
    return true;
}

// Before any page this is false, because 0 < 0 fails.
bool FleaMarketPaging::noMoreData() const { return m_rows.size() < static_cast<size_t>(m_pageNum) * PerSize; }

void FleaMarketPaging::dropRows()
{
    m_rows.clear();
    m_pageNum = 0;
}

bool FleaMarketPaging::removeAt(size_t index)
{
    if (index >= m_rows.size())
        return false;
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}
