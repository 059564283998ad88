/*
 * Runs an endless wheel: the inner scroll view holds seven rows from the data source around
 * m_currentPage and rests one row down. A scroll past a threshold either way shifts m_currentPage
 * by one, wrapped, and reloads all seven rows, with m_loading hiding the recentring from scroll
 * handling. Ending a drag or a deceleration animates back to rest, setAfterScrollShowView styles
 * the visible labels, and the delegate hears after each scroll and each settle.
 */
#include "app/KWBCycleScrollView.h"

#include "platform/ui/Label.h"

namespace {

struct RowStyle {
    double fontSize;
    double grey;
};

// Top to bottom over the five visible rows.
constexpr RowStyle rowStyles[KWBCycleScrollView::visibleRows] {
    { 14, 186 },
    { 16, 113 },
    { 18, 255 },
    { 16, 113 },
    { 14, 186 },
};

}

std::shared_ptr<KWBCycleScrollView> KWBCycleScrollView::make(const ui::Rect& frame)
{
    // Built with new because the constructor is private; setUp runs only after a shared_ptr owns
    // the wheel, since it calls shared_from_this.
    std::shared_ptr<KWBCycleScrollView> wheel(new KWBCycleScrollView(frame));
    wheel->setUp();
    return wheel;
}

KWBCycleScrollView::KWBCycleScrollView(const ui::Rect& frame)
    : View(frame)
{
}

void KWBCycleScrollView::setUp()
{
    m_scrollView = ui::make<ui::ScrollView>(bounds());
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    // Seven rows tall: a 200-point wheel has 40-point rows and 280 points of content.
    m_scrollView->setContentSize({ bounds().width(), rowHeight() * loadedRows });
    m_scrollView->setDelegate(
        std::shared_ptr<ui::ScrollViewDelegate>(shared_from_this(), static_cast<ui::ScrollViewDelegate*>(this)));
    addSubview(m_scrollView);
}

long KWBCycleScrollView::wrap(long index, long count)
{
    if (count <= 0)
        return 0;
    // C++ keeps the sign of the dividend, so -1 % 10 is -1, which is moved up to 9.
    long rest = index % count;
    return rest < 0 ? rest + count : rest;
}

void KWBCycleScrollView::setDataource(std::weak_ptr<KWBCycleScrollViewDatasource> datasource)
{
    m_datasource = std::move(datasource);
    reloadData();
}

void KWBCycleScrollView::reloadData()
{
    auto source = m_datasource.lock();
    m_totalPages = source ? source->numberOfPages(*this) : 0;
    if (m_totalPages > 0)
        loadData();
}

void KWBCycleScrollView::loadData()
{
    auto source = m_datasource.lock();
    if (!source || m_totalPages <= 0)
        return;
    m_loading = true;
    auto old = m_scrollView->subviews();
    for (auto& row : old)
        row->removeFromSuperview();
    m_curViews.clear();
    for (int k = 0; k < loadedRows; ++k) {
        // The rows hold pages currentPage - 1 through currentPage + 5, wrapped: with currentPage 0
        // and ten pages, that is 9, 0, 1, …, 5.
        auto row = source->pageAtIndex(wrap(m_currentPage - 1 + k, m_totalPages), *this);
        if (!row)
            row = ui::make<ui::View>(ui::Rect(0, 0, bounds().width(), rowHeight()));
        auto frame = row->frame();
        row->setFrame({ frame.x(), k * frame.height(), frame.width(), frame.height() });
        m_scrollView->addSubview(row);
        m_curViews.push_back(std::move(row));
    }
    // Rests one row down, so the first loaded row sits just above the window, ready for a drag
    // downward.
    m_scrollView->setContentOffset({ 0, rowHeight() });
    m_loading = false;
}

void KWBCycleScrollView::setAfterScrollShowView(ui::ScrollView& scrollView, int page)
{
    auto& rows = scrollView.subviews();
    for (int i = 0; i < visibleRows; ++i) {
        long at = static_cast<long>(page) + i;
        if (at < 0 || at >= static_cast<long>(rows.size()))
            continue;
        if (auto label = std::dynamic_pointer_cast<ui::Label>(rows[static_cast<size_t>(at)])) {
            label->setFont(ui::Font::systemFont(rowStyles[i].fontSize));
            label->setTextColor(ui::Color::white(rowStyles[i].grey / 255));
        }
    }
}

void KWBCycleScrollView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    if (m_loading)
        return;
    auto keepAlive = shared_from_this();
    double y = scrollView.contentOffset().y;
    double row = rowHeight();
    // Whole points, as the wheel has always compared them: a row and a point past the rest position
    // steps forward, less than a point from the top steps back.
    auto whole = static_cast<long>(y);
    // With 40-point rows, an offset of 81 steps forward and an offset of 0 steps back; each reload
    // recentres at 40.
    if (whole > 2 * row) {
        m_currentPage = wrap(m_currentPage + 1, m_totalPages);
        loadData();
    } else if (whole < 1) {
        m_currentPage = wrap(m_currentPage - 1, m_totalPages);
        loadData();
    }
    // Restyles only once the offset has left the rest row.
    if (row > 0 && static_cast<long>(y / row) != 1)
        setAfterScrollShowView(*m_scrollView, 1);
    tellDelegate();
}

void KWBCycleScrollView::scrollViewWillBeginDragging(ui::ScrollView&) { setAfterScrollShowView(*m_scrollView, 1); }

void KWBCycleScrollView::scrollViewDidEndDragging(ui::ScrollView&, bool) { settle(); }

void KWBCycleScrollView::scrollViewDidEndDecelerating(ui::ScrollView&) { settle(); }

void KWBCycleScrollView::settle()
{
    auto keepAlive = shared_from_this();
    m_scrollView->setContentOffset({ 0, rowHeight() }, true);
    setAfterScrollShowView(*m_scrollView, 1);
    tellDelegate();
}

void KWBCycleScrollView::tellDelegate()
{
    if (auto listener = m_delegate.lock())
        listener->scrollviewDidChangeNumber();
}
