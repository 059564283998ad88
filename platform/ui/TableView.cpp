/*
 * Shows a data source's sections of rows as a vertical scroll view and builds views only for what
 * is on screen. A reload asks the data source and delegate for every count and height, and stores
 * each section's top, header and footer heights and running row offsets. Each later pass (scroll,
 * frame change, layout) uses that geometry alone to pick the visible rows, headers and footers. It
 * recycles cells that went off screen through the reuse pool and makes new ones on demand.
 * Selection and the swiped row with its delete button live on the table and are put back on every
 * cell it configures. m_tiling keeps tile passes from nesting, and a reload asked for during one
 * runs when it ends.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewIndex.h"
#include "platform/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

    // Height given to a header or footer that has a title and no explicit height; footers use it
    // too.
    constexpr double TitledHeaderHeight = 28;
    // Height of an untitled header or footer in a grouped table when nothing else sets one.
    constexpr double GroupedGapHeight = 10;
    const Font DeleteButtonFont = Font::systemFont(15);

    // Turns NaN, infinities, negatives and zero into 0, so that no stored height can be negative
    // or non-finite; e.g. -5 gives 0 and 44 gives 44.
    double usableHeight(double height) { return std::isfinite(height) && height > 0 ? height : 0; }

}

// Default row height is the table-wide one, which setRowHeight has already sanitized.
double TableViewDelegate::heightForRowAtIndexPath(TableView& tableView, const IndexPath&)
{
    return tableView.rowHeight();
}
// Returning AutomaticDimension makes resolvedHeaderHeight and resolvedFooterHeight fall through to
// the table-wide height, then the title rule, then the style's default.
double TableViewDelegate::heightForHeaderInSection(TableView&, int) { return TableView::AutomaticDimension; }
double TableViewDelegate::heightForFooterInSection(TableView&, int) { return TableView::AutomaticDimension; }

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame)
    , m_style(style)
{
    // Bouncing stays on even when the rows fit, so a short table still moves under a drag.
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb255(239, 239, 244) : Color::whiteColor());
}

TableView::~TableView() = default;

// The strong pointer is taken before the move empties the argument, so the same object also
// becomes the scroll delegate; an expired pointer gives an empty scroll delegate.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    auto strong = delegate.lock();
    m_tableDelegate = std::move(delegate);
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(strong));
}

// The row height is never negative, so computeGeometry can fall back to it for a row without
// checking.
void TableView::setRowHeight(double height) { m_rowHeight = usableHeight(height); }

void TableView::setSectionHeaderHeight(double height)
{
    // A negative value restores automatic sizing, while NaN or infinity fails the test and becomes
    // 0, which means no header.
    m_sectionHeaderHeight = height < 0 ? AutomaticDimension : usableHeight(height);
}

void TableView::setSectionFooterHeight(double height)
{
    m_sectionFooterHeight = height < 0 ? AutomaticDimension : usableHeight(height);
}

// Restyles the cells now on screen; cells made later pick the style up in makeCell through
// configureCell.
void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style)
{
    m_separatorStyle = style;
    for (auto& [indexPath, cell] : m_visibleCells)
        configureCell(*cell, indexPath);
}

void TableView::setSeparatorColor(const Color& color)
{
    m_separatorColor = color;
    for (auto& [indexPath, cell] : m_visibleCells)
        configureCell(*cell, indexPath);
}

void TableView::setSeparatorInset(const EdgeInsets& inset)
{
    m_separatorInset = inset;
    for (auto& [indexPath, cell] : m_visibleCells)
        configureCell(*cell, indexPath);
}

void TableView::setSectionIndexColor(const Color& color)
{
    m_sectionIndexColor = color;
    if (m_indexView)
        m_indexView->setTextColor(color);
}

// The old header is detached only when it is a different view. Rows are laid out again because the
// header's height moves every section down.
void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    if (m_tableHeaderView && m_tableHeaderView != view)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = std::move(view);
    if (m_tableHeaderView)
        insertSubview(m_tableHeaderView, 0);
    layoutTableHeaderAndFooter();
    updateContentSize();
    layoutVisibleRows();
}

// No row relayout is needed here: the footer sits below the sections and does not move them.
void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (m_tableFooterView && m_tableFooterView != view)
        m_tableFooterView->removeFromSuperview();
    m_tableFooterView = std::move(view);
    if (m_tableFooterView)
        insertSubview(m_tableFooterView, 0);
    layoutTableHeaderAndFooter();
    updateContentSize();
}

// Cells made from this factory come back to the pool in recycleCell under their reuse identifier.
void TableView::registerCell(const std::string& identifier, std::function<std::shared_ptr<TableViewCell>()> factory)
{
    m_reusePool.registerFactory(identifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    return m_reusePool.dequeue(identifier);
}

// Every edit below rebuilds the whole table; the index paths and animation are not used. Inserts
// and deletes clear the selection, while reloads keep it if it is still valid afterwards.
void TableView::reloadData() { reload(false); }
void TableView::endUpdates() { reload(true); }
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) { reload(false); }
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) { reload(false); }
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) { reload(true); }
void TableView::reloadSections(const std::vector<int>&, TableViewRowAnimation) { reload(true); }
void TableView::insertSections(const std::vector<int>&, TableViewRowAnimation) { reload(false); }
void TableView::deleteSections(const std::vector<int>&, TableViewRowAnimation) { reload(false); }

// Rebuilds everything from the data source, then drops the cells, section views and swipe state
// that pointed at old index paths.
void TableView::reload(bool keepSelection)
{
    // A data source that reloads while it is asked for a cell gets its reload once the pass is over.
    if (m_tiling) {
        m_reloadPending = true;
        return;
    }
    // Data source and delegate callbacks below may release the table's last owner, so this
    // reference keeps it alive until the method returns.
    auto keepAlive = weak_from_this().lock();
    m_hasLoaded = true;
    endSwipeToDelete();
    if (!keepSelection)
        m_selectedRow.reset();
    // The visible map is emptied first so the layoutVisibleRows call at the end makes every row
    // fresh.
    for (auto& [indexPath, cell] : m_visibleCells.takeAll())
        recycleCell(cell);
    for (auto* views : { &m_headerViews, &m_footerViews }) {
        for (auto& [section, view] : std::exchange(*views, {}))
            view->removeFromSuperview();
    }

    // Must come before the validity check, which reads the new m_sections; e.g. a selected row 5
    // in a section that now has 3 rows is dropped.
    computeGeometry();
    if (m_selectedRow && !isValid(*m_selectedRow))
        m_selectedRow.reset();
    auto dataSource = this->dataSource();
    // Without a data source there are no index titles, and layoutIndexView then removes the strip.
    m_indexTitles = dataSource ? dataSource->sectionIndexTitlesForTableView(*this) : std::vector<std::string> {};
    layoutTableHeaderAndFooter();
    updateContentSize();
    layoutIndexView();

    // Content that shrank below the offset pulls it back, unless a finger holds it.
    Point offset = contentOffset();
    // E.g. offset y 800 with a new maximum of 200 moves to 200, unless the user is dragging.
    double maximumY = maximumContentOffset().y;
    if (!isDragging() && offset.y > maximumY)
        setContentOffset({ offset.x, maximumY });
    layoutVisibleRows();
}

// Order of precedence: the delegate's non-negative height (sanitized), then the table-wide height,
// then 28 for a titled header, then 10 in grouped style or 0 in plain. Needs a non-null data
// source, which computeGeometry checks before calling.
double TableView::resolvedHeaderHeight(int section, TableViewDataSource* dataSource, TableViewDelegate* delegate)
{
    double height = delegate ? delegate->heightForHeaderInSection(*this, section) : AutomaticDimension;
    if (height >= 0)
        return usableHeight(height);
    if (m_sectionHeaderHeight >= 0)
        return m_sectionHeaderHeight;
    if (!dataSource->titleForHeaderInSection(*this, section).empty())
        return TitledHeaderHeight;
    return m_style == TableViewStyle::Grouped ? GroupedGapHeight : 0;
}

// Same precedence as for headers; a titled footer also gets TitledHeaderHeight.
double TableView::resolvedFooterHeight(int section, TableViewDataSource* dataSource, TableViewDelegate* delegate)
{
    double height = delegate ? delegate->heightForFooterInSection(*this, section) : AutomaticDimension;
    if (height >= 0)
        return usableHeight(height);
    if (m_sectionFooterHeight >= 0)
        return m_sectionFooterHeight;
    if (!dataSource->titleForFooterInSection(*this, section).empty())
        return TitledHeaderHeight;
    return m_style == TableViewStyle::Grouped ? GroupedGapHeight : 0;
}

// Asks for the counts and heights of every row once per reload, so scrolling never calls back for
// them. Negative counts become 0, and without a data source there are no sections and no height.
void TableView::computeGeometry()
{
    m_sections.clear();
    m_sectionsHeight = 0;
    auto dataSource = this->dataSource();
    if (!dataSource)
        return;
    auto delegate = this->delegate();
    int sections = std::max(0, dataSource->numberOfSectionsInTableView(*this));
    m_sections.reserve(sections);
    double top = 0;
    for (int section = 0; section < sections; ++section) {
        SectionGeometry geometry;
        geometry.top = top;
        geometry.headerHeight = resolvedHeaderHeight(section, dataSource.get(), delegate.get());
        int rows = std::max(0, dataSource->numberOfRowsInSection(*this, section));
        // resize zero-fills, so offsets[0] is 0 and offsets[rows] is the rows' total; e.g. heights
        // 44 and 60 give {0, 44, 104}.
        geometry.rowOffsets.resize(static_cast<size_t>(rows) + 1);
        for (int row = 0; row < rows; ++row) {
            // A negative delegate height means the table-wide height; any other value is
            // sanitized, so offsets never decrease.
            double height = delegate ? delegate->heightForRowAtIndexPath(*this, { section, row }) : m_rowHeight;
            if (height < 0)
                height = m_rowHeight;
            geometry.rowOffsets[row + 1] = geometry.rowOffsets[row] + usableHeight(height);
        }
        geometry.footerHeight = resolvedFooterHeight(section, dataSource.get(), delegate.get());
        // Each section starts where the previous one ends, so tops are sorted; the binary searches
        // in indexPathForRowAtPoint and layoutVisibleRows rely on this.
        top += geometry.height();
        m_sections.push_back(std::move(geometry));
    }
    m_sectionsHeight = top;
}

// Section geometry is relative to the sections' start; adding this gives content coordinates.
double TableView::sectionsTop() const { return m_tableHeaderView ? m_tableHeaderView->frame().height() : 0; }

void TableView::updateContentSize()
{
    double footer = m_tableFooterView ? m_tableFooterView->frame().height() : 0;
    // Content height is the table header plus all sections plus the table footer, at the table's
    // current width.
    setContentSize({ frame().width(), sectionsTop() + m_sectionsHeight + footer });
}

void TableView::layoutTableHeaderAndFooter()
{
    double width = frame().width();
    if (m_tableHeaderView)
        m_tableHeaderView->setFrame({ 0, 0, width, m_tableHeaderView->frame().height() });
    if (m_tableFooterView)
        m_tableFooterView->setFrame(
            { 0, sectionsTop() + m_sectionsHeight, width, m_tableFooterView->frame().height() });
}

bool TableView::isValid(const IndexPath& indexPath) const
{
    return indexPath.section >= 0 && indexPath.section < numberOfSections() && indexPath.row >= 0
        && indexPath.row < m_sections[indexPath.section].rows();
}

int TableView::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? m_sections[section].rows() : 0;
}

// Also true when there are no sections at all.
bool TableView::showsNoItems() const
{
    for (auto& section : m_sections) {
        if (section.rows() > 0)
            return false;
    }
    return true;
}

// Any out-of-range section gives an empty Rect, as do the other rect queries below.
Rect TableView::rectForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    auto& geometry = m_sections[section];
    return { 0, sectionsTop() + geometry.top, frame().width(), geometry.height() };
}

Rect TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    auto& geometry = m_sections[section];
    return { 0, sectionsTop() + geometry.top, frame().width(), geometry.headerHeight };
}

Rect TableView::rectForFooterInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    auto& geometry = m_sections[section];
    double y = sectionsTop() + geometry.top + geometry.headerHeight + geometry.rowsHeight();
    return { 0, y, frame().width(), geometry.footerHeight };
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    if (!isValid(indexPath))
        return {};
    auto& geometry = m_sections[indexPath.section];
    double top = geometry.rowOffsets[indexPath.row];
    double y = sectionsTop() + geometry.top + geometry.headerHeight + top;
    return { 0, y, frame().width(), geometry.rowOffsets[indexPath.row + 1] - top };
}

// The point is in content coordinates. Points in the table header, a section header or footer, or
// below the last row give no row.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const
{
    double y = point.y - sectionsTop();
    if (y < 0 || m_sections.empty())
        return std::nullopt;
    // The last section starting at or above the point; empty sections before it share its top.
    auto section = std::upper_bound(m_sections.begin(), m_sections.end(), y,
        [](double value, const SectionGeometry& geometry) { return value < geometry.top; });
    if (section == m_sections.begin())
        return std::nullopt;
    --section;
    double inRows = y - section->top - section->headerHeight;
    if (inRows < 0 || inRows >= section->rowsHeight())
        return std::nullopt;
    auto& offsets = section->rowOffsets;
    // E.g. offsets {0, 44, 104} and inRows 50: the first offset above 50 is at index 2, so row 1.
    // Zero-height rows share an offset and are never hit.
    int row = static_cast<int>(std::upper_bound(offsets.begin(), offsets.end(), inRows) - offsets.begin()) - 1;
    return IndexPath { static_cast<int>(section - m_sections.begin()), row };
}

// Positions are measured inside the content insets, and the result is clamped to the scrollable
// range.
void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated)
{
    if (!isValid(indexPath))
        return;
    Rect row = rectForRowAtIndexPath(indexPath);
    Rect visible = bounds();
    EdgeInsets inset = contentInset();
    double visibleHeight = visible.height() - inset.top - inset.bottom;
    Point offset = contentOffset();
    switch (position) {
    case TableViewScrollPosition::Top:
        offset.y = row.y() - inset.top;
        break;
    case TableViewScrollPosition::Middle:
        // E.g. row at y 400, height 44, inset top 64, visible height 436: midY 422 gives offset
        // 422 - 64 - 218 = 140.
        offset.y = row.midY() - inset.top - visibleHeight / 2;
        break;
    case TableViewScrollPosition::Bottom:
        offset.y = row.maxY() - inset.top - visibleHeight;
        break;
    // None scrolls only as far as needed to bring a partly hidden row fully into view, and not at
    // all if it already shows.
    case TableViewScrollPosition::None:
        if (row.minY() < offset.y + inset.top)
            offset.y = row.y() - inset.top;
        else if (row.maxY() > offset.y + inset.top + visibleHeight)
            offset.y = row.maxY() - inset.top - visibleHeight;
        break;
    }
    setContentOffset(clampedContentOffset(offset), animated);
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    return m_visibleCells.cellAt(indexPath);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    return m_visibleCells.indexPathOf(cell);
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const { return m_visibleCells.cells(); }

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const { return m_visibleCells.indexPaths(); }

std::shared_ptr<View> TableView::headerViewForSection(int section) const
{
    auto found = m_headerViews.find(section);
    return found == m_headerViews.end() ? nullptr : found->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) const
{
    auto found = m_footerViews.find(section);
    return found == m_footerViews.end() ? nullptr : found->second;
}

// Works only from stored geometry; any nested call, such as one from a cell callback that scrolls,
// returns at once.
void TableView::layoutVisibleRows()
{
    if (m_tiling)
        return;
    m_tiling = true;
    auto keepAlive = weak_from_this().lock();
    Rect visible = bounds();
    double width = frame().width();
    double base = sectionsTop();
    // top and bottom are the visible band in section coordinates, matching SectionGeometry::top.
    double top = visible.minY() - base;
    double bottom = visible.maxY() - base;

    std::map<IndexPath, Rect> wanted;
    if (visible.height() > 0) {
        // Skips the sections that end at or above the band; the loop stops at the first section
        // starting at or below its bottom.
        auto section = std::partition_point(m_sections.begin(), m_sections.end(),
            [&](const SectionGeometry& geometry) { return geometry.top + geometry.height() <= top; });
        for (; section != m_sections.end() && section->top < bottom; ++section) {
            int sectionIndex = static_cast<int>(section - m_sections.begin());
            double rowsTop = section->top + section->headerHeight;
            auto& offsets = section->rowOffsets;
            // Searching from offsets[1] finds the first row ending below the band's top; e.g.
            // offsets {0, 44, 88, 132} and a band top 50 into the rows give row 1. Above the rows
            // it gives row 0.
            auto firstEnd = std::upper_bound(offsets.begin() + 1, offsets.end(), top - rowsTop);
            for (int row = static_cast<int>(firstEnd - offsets.begin()) - 1; row < section->rows(); ++row) {
                double y = rowsTop + offsets[row];
                if (y >= bottom)
                    break;
                double height = offsets[row + 1] - offsets[row];
                // Zero-height rows get no cell.
                if (height > 0)
                    wanted.emplace(IndexPath { sectionIndex, row }, Rect(0, base + y, width, height));
            }
        }
    }

    // The visible map is handed the wanted rows with callbacks to recycle cells and to make them;
    // makeCell may call back into the data source.
    m_visibleCells.retile(
        wanted, [this](auto& cell) { recycleCell(cell); },
        [this](auto& indexPath, auto& rect) { return makeCell(indexPath, rect); });
    layoutSectionViews(visible);

    // The flag is cleared first because reload returns early while a pass is marked as running.
    m_tiling = false;
    if (m_reloadPending) {
        m_reloadPending = false;
        reload(false);
    }
}

// With no data source no cell is made.
std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& indexPath, const Rect& rect)
{
    auto dataSource = this->dataSource();
    if (!dataSource)
        return nullptr;
    auto cell = dataSource->cellForRowAtIndexPath(*this, indexPath);
    // The platform would stop the app here; an empty row keeps the table usable.
    if (!cell)
        cell = std::make_shared<TableViewCell>();

    // A screen may hand out a cell it keeps: it must not stay in the pool or at another row.
    m_reusePool.remove(cell->reuseIdentifier(), cell);
    m_visibleCells.forget(cell);

    // The frame and state are set before willDisplayCell, so the delegate sees the final cell.
    cell->setFrame(rect);
    configureCell(*cell, indexPath);
    if (auto delegate = this->delegate())
        delegate->willDisplayCell(*this, *cell, indexPath);
    // Index 0 keeps cells beneath section header views, so a pinned header covers the rows
    // scrolling under it.
    if (cell->superview().get() != this)
        insertSubview(cell, 0);
    cell->layoutIfNeeded();
    return cell;
}

// Reapplies everything the table holds for this row: separator, selection, and the delete button
// if this is the swiped row.
void TableView::configureCell(TableViewCell& cell, const IndexPath& indexPath)
{
    cell.setSeparator(m_separatorStyle, m_separatorColor, m_separatorInset);
    cell.setSelected(m_selectedRow == indexPath);
    // The check that the cell does not already hold the button stops a second show when only a
    // separator setting changed.
    if (m_swipedRow == indexPath && m_deleteButton && cell.m_deleteButton != m_deleteButton)
        cell.showDeleteButton(m_deleteButton);
}

// A cell leaving the screen with the delete button ends the swipe, so scrolling the swiped row
// away closes it.
void TableView::recycleCell(const std::shared_ptr<TableViewCell>& cell)
{
    if (cell->m_deleteButton) {
        cell->hideDeleteButton();
        m_swipedRow.reset();
        m_deleteButton.reset();
    }
    cell->setHighlighted(false);
    cell->removeFromSuperview();
    // Cells with no reuse identifier are dropped rather than pooled.
    if (!cell->reuseIdentifier().empty())
        m_reusePool.put(cell->reuseIdentifier(), cell);
}

void TableView::layoutSectionViews(const Rect& visible)
{
    double width = frame().width();
    double base = sectionsTop();
    double top = visible.minY() - base;
    double bottom = visible.maxY() - base;
    std::map<int, Rect> headers;
    std::map<int, Rect> footers;
    if (visible.height() > 0) {
        auto section = std::partition_point(m_sections.begin(), m_sections.end(),
            [&](const SectionGeometry& geometry) { return geometry.top + geometry.height() <= top; });
        for (; section != m_sections.end() && section->top < bottom; ++section) {
            int index = static_cast<int>(section - m_sections.begin());
            if (section->headerHeight > 0) {
                Rect rect(0, base + section->top, width, section->headerHeight);
                // Plain tables keep the header of the section at the top in view, until the section's end pushes it up.
                if (m_style == TableViewStyle::Plain) {
                    // E.g. header 28 tall, 300 of rows, base 0, visible minY 100: y = max(0,
                    // min(100, 300)) = 100. At minY 350 it stops at 300, where its bottom meets
                    // the last row's bottom.
                    double pinned = visible.minY() + contentInset().top;
                    double last = base + section->top + section->rowsHeight();
                    rect.origin.y = std::max(rect.y(), std::min(pinned, last));
                }
                if (rect.intersects(visible))
                    headers.emplace(index, rect);
            }
            if (section->footerHeight > 0) {
                Rect rect(0, base + section->top + section->headerHeight + section->rowsHeight(), width,
                    section->footerHeight);
                if (rect.intersects(visible))
                    footers.emplace(index, rect);
            }
        }
    }

    // Drops views whose section left the band, moves kept ones, and creates the rest. A section
    // with no view stores nothing and is asked again on the next pass.
    auto update = [&](std::map<int, std::shared_ptr<View>>& views, const std::map<int, Rect>& wanted, bool header) {
        for (auto it = views.begin(); it != views.end();) {
            if (wanted.contains(it->first)) {
                ++it;
                continue;
            }
            it->second->removeFromSuperview();
            it = views.erase(it);
        }
        for (auto& [section, rect] : wanted) {
            auto found = views.find(section);
            if (found != views.end()) {
                found->second->setFrame(rect);
                continue;
            }
            auto view = makeSectionView(section, header);
            if (!view)
                continue;
            view->setFrame(rect);
            // New section views go below the index strip so the strip stays on top.
            if (m_indexView)
                insertSubviewBelow(view, m_indexView.get());
            else
                addSubview(view);
            views.emplace(section, std::move(view));
        }
    };
    update(m_headerViews, headers, true);
    update(m_footerViews, footers, false);
}

// A delegate view wins. Otherwise a label view is built from the data source's title, and no title
// means no view.
std::shared_ptr<View> TableView::makeSectionView(int section, bool header)
{
    if (auto delegate = this->delegate()) {
        auto view = header ? delegate->viewForHeaderInSection(*this, section)
                           : delegate->viewForFooterInSection(*this, section);
        if (view)
            return view;
    }
    auto dataSource = this->dataSource();
    if (!dataSource)
        return nullptr;
    std::string title = header ? dataSource->titleForHeaderInSection(*this, section)
                               : dataSource->titleForFooterInSection(*this, section);
    if (title.empty())
        return nullptr;
    Rect rect = header ? rectForHeaderInSection(section) : rectForFooterInSection(section);
    // Sized from the section's stored rect; layoutSectionViews then sets its final frame.
    auto view = std::make_shared<View>(Rect(0, 0, rect.width(), rect.height()));
    if (m_style == TableViewStyle::Plain)
        view->setBackgroundColor(Color::rgb255(247, 247, 247));
    // The label is inset by 15 on each side, with the width clamped at 0 for very narrow tables.
    auto label = std::make_shared<Label>(Rect(15, 0, std::max(0.0, rect.width() - 30), rect.height()));
    label->setText(title);
    label->setFont(m_style == TableViewStyle::Plain && header ? Font::boldSystemFont(14) : Font::systemFont(13));
    label->setTextColor(m_style == TableViewStyle::Plain ? Color::darkGray() : Color::rgb255(109, 109, 114));
    view->addSubview(label);
    return view;
}

// Called after reloads, scrolls and frame changes, because the strip must move with the offset to
// look fixed.
void TableView::layoutIndexView()
{
    if (m_indexTitles.empty()) {
        if (m_indexView) {
            m_indexView->removeFromSuperview();
            m_indexView.reset();
        }
        return;
    }
    if (!m_indexView) {
        m_indexView = std::make_shared<TableViewIndex>();
        m_indexView->setTextColor(m_sectionIndexColor);
        std::weak_ptr<View> weak = weak_from_this();
        // The weak capture avoids a cycle: the table owns the strip, and the strip owns this
        // callback.
        m_indexView->onSelectIndex = [weak](int index) {
            if (auto table = std::static_pointer_cast<TableView>(weak.lock()))
                table->selectSectionIndexTitle(index);
        };
    }
    // Titles are reset only when they change.
    if (m_indexView->titles() != m_indexTitles)
        m_indexView->setTitles(m_indexTitles);
    // The strip stays put over the content: it follows the offset.
    Rect visible = bounds();
    EdgeInsets inset = contentInset();
    m_indexView->setFrame({ visible.maxX() - TableViewIndex::Width, visible.minY() + inset.top, TableViewIndex::Width,
        std::max(0.0, visible.height() - inset.top - inset.bottom) });
    // A strip not yet attached is added; otherwise it is raised above any subviews added since.
    if (m_indexView->superview().get() != this)
        addSubview(m_indexView);
    else if (subviews().back() != m_indexView)
        bringSubviewToFront(m_indexView.get());
}

// An index out of range, or a section the data source maps outside the table, is ignored.
void TableView::selectSectionIndexTitle(int index)
{
    auto dataSource = this->dataSource();
    if (!dataSource || index < 0 || index >= static_cast<int>(m_indexTitles.size()))
        return;
    int section = dataSource->sectionForSectionIndexTitle(*this, m_indexTitles[index], index);
    if (section < 0 || section >= numberOfSections())
        return;
    Point offset = contentOffset();
    // Puts the section's header at the inset top, clamped to the scrollable range.
    offset.y = rectForSection(section).y() - contentInset().top;
    setContentOffset(clampedContentOffset(offset));
}

// Selecting in code does not notify the delegate, unlike selectRowByTouch.
void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position)
{
    if (!isValid(indexPath))
        return;
    if (m_selectedRow && *m_selectedRow != indexPath) {
        if (auto cell = cellForRowAtIndexPath(*m_selectedRow))
            cell->setSelected(false, animated);
    }
    m_selectedRow = indexPath;
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(indexPath, position, animated);
}

// The cell is cleared even when this row was not the selected one.
void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (m_selectedRow == indexPath)
        m_selectedRow.reset();
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
}

// m_touchHidSwipe marks a touch that only closed a delete button, so its end does not select.
void TableView::cellTouchBegan(TableViewCell& cell)
{
    m_press.reset();
    m_touchHidSwipe = false;
    // A touch anywhere on the table while a delete button shows only puts the row back.
    if (m_swipedRow) {
        endSwipeToDelete();
        m_touchHidSwipe = true;
        return;
    }
    if (m_allowsSelection)
        m_press.begin(cell);
}

void TableView::cellTouchMoved(TableViewCell& cell, bool inside) { m_press.move(cell, inside); }

void TableView::cellTouchEnded(TableViewCell& cell, bool inside)
{
    // Reads and clears the flag in one step, so the next touch starts clean.
    if (std::exchange(m_touchHidSwipe, false)) {
        m_press.reset();
        return;
    }
    auto pressed = m_press.end(cell);
    // A press that ended outside the cell or was not tracked selects nothing.
    if (!pressed || !inside)
        return;
    if (auto indexPath = indexPathForCell(cell))
        selectRowByTouch(*indexPath);
}

void TableView::cellTouchCancelled(TableViewCell& cell)
{
    m_press.cancel(cell);
    m_touchHidSwipe = false;
}

// The old row is cleared and reported before the new one is set and reported. A second tap on the
// selected row reports didSelect again with no deselect.
void TableView::selectRowByTouch(const IndexPath& indexPath)
{
    // Delegate callbacks may release the table, so this reference keeps it alive until the method
    // returns.
    auto keepAlive = weak_from_this().lock();
    auto delegate = this->delegate();
    if (m_selectedRow && *m_selectedRow != indexPath) {
        IndexPath previous = *m_selectedRow;
        m_selectedRow.reset();
        if (auto cell = cellForRowAtIndexPath(previous))
            cell->setSelected(false);
        if (delegate)
            delegate->didDeselectRowAtIndexPath(*this, previous);
    }
    m_selectedRow = indexPath;
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(true);
    if (delegate)
        delegate->didSelectRowAtIndexPath(*this, indexPath);
}

// The data source must allow editing. A missing delegate counts as the Delete style.
bool TableView::canSwipeToDelete(const IndexPath& indexPath)
{
    auto dataSource = this->dataSource();
    if (!dataSource || !isValid(indexPath) || !dataSource->canEditRowAtIndexPath(*this, indexPath))
        return false;
    auto delegate = this->delegate();
    return !delegate || delegate->editingStyleForRowAtIndexPath(*this, indexPath) == TableViewCellEditingStyle::Delete;
}

// Returns false when the row cannot be deleted or its cell cannot be brought on screen; any
// earlier swiped row is closed first.
bool TableView::beginSwipeToDelete(const IndexPath& indexPath)
{
    if (!canSwipeToDelete(indexPath))
        return false;
    endSwipeToDelete();
    auto cell = cellForRowAtIndexPath(indexPath);
    if (!cell) {
        // Scrolls the row into view and looks the cell up again; if it is still absent, no button
        // is shown.
        scrollToRowAtIndexPath(indexPath, TableViewScrollPosition::None, false);
        cell = cellForRowAtIndexPath(indexPath);
        if (!cell)
            return false;
    }
    auto delegate = this->delegate();
    std::string title
        = delegate ? delegate->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, indexPath) : "删除";
    // Text width rounded up plus 30 of padding; e.g. a title measuring 31.2 gives 62. The button
    // is as tall as the cell.
    double width = std::ceil(TextMeasurer::shared().measure(title, DeleteButtonFont, 0, 1).width) + 30;
    auto button = Button::make(Rect(0, 0, width, cell->frame().height()));
    button->setTitle(title);
    button->setTitleColor(Color::whiteColor());
    button->titleLabel()->setFont(DeleteButtonFont);
    button->setBackgroundColor(Color::rgb255(255, 59, 48));
    std::weak_ptr<View> weak = weak_from_this();
    // The captured index path is the row at swipe time. Any reload ends the swipe, so a stale
    // button does not stay on screen.
    button->addAction(ControlEvent::TouchUpInside, [weak, indexPath](Control&) {
        if (auto table = std::static_pointer_cast<TableView>(weak.lock()))
            table->commitDelete(indexPath);
    });
    m_swipedRow = indexPath;
    m_deleteButton = button;
    cell->showDeleteButton(button);
    return true;
}

void TableView::endSwipeToDelete()
{
    if (!m_swipedRow)
        return;
    if (auto cell = cellForRowAtIndexPath(*m_swipedRow))
        cell->hideDeleteButton();
    m_swipedRow.reset();
    m_deleteButton.reset();
}

std::shared_ptr<Button> TableView::deleteButtonForRow(const IndexPath& indexPath) const
{
    return m_swipedRow == indexPath ? m_deleteButton : nullptr;
}

// The button is hidden before the data source commits, because the commit usually edits rows and
// reloads.
void TableView::commitDelete(const IndexPath& indexPath)
{
    auto keepAlive = weak_from_this().lock();
    endSwipeToDelete();
    if (auto dataSource = this->dataSource())
        dataSource->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, indexPath);
}

// Climbs from the touched view to the table's direct child and returns that child's row if it is a
// cell. holder keeps each parent alive during the climb.
std::optional<IndexPath> TableView::rowOfTouchedView(const View* touched) const
{
    std::shared_ptr<View> holder;
    for (const View* view = touched; view && view != this; view = holder.get()) {
        holder = view->superview();
        if (holder.get() == this) {
            if (auto* cell = dynamic_cast<const TableViewCell*>(view))
                return indexPathForCell(*cell);
        }
    }
    return std::nullopt;
}

// Drags that start in the index strip never scroll the table.
bool TableView::allowsDragFrom(const View* touched) const
{
    return !(m_indexView && touched && touched->isDescendantOf(m_indexView.get()));
}

bool TableView::claimsDrag(Point translation, View* touched)
{
    // Only mostly horizontal drags are considered; e.g. translation (-12, 3) on a deletable row is
    // claimed for swipe-to-delete.
    if (std::abs(translation.x) > std::abs(translation.y)) {
        if (auto row = rowOfTouchedView(touched)) {
            // A leftward drag on a deletable row opens its button; a rightward drag on the swiped
            // row closes it.
            if (translation.x < 0 && canSwipeToDelete(*row))
                return true;
            if (translation.x > 0 && m_swipedRow == row)
                return true;
        }
    }
    return ScrollView::claimsDrag(translation, touched);
}

// Returns false when the drag was used to open or close a delete button. Any other drag closes an
// open button and scrolls.
bool TableView::willScrollForDrag(Point translation, View* touched)
{
    if (std::abs(translation.x) > std::abs(translation.y)) {
        auto row = rowOfTouchedView(touched);
        if (row && translation.x < 0 && canSwipeToDelete(*row)) {
            beginSwipeToDelete(*row);
            return false;
        }
        if (row && translation.x > 0 && m_swipedRow == row) {
            endSwipeToDelete();
            return false;
        }
    }
    endSwipeToDelete();
    return true;
}

// A touch on the table itself, outside any cell, closes an open delete button.
void TableView::touchesBegan(const Touch&) { endSwipeToDelete(); }

void TableView::didScroll()
{
    // Retiles for the new offset, then moves the index strip along with it.
    layoutVisibleRows();
    layoutIndexView();
}

void TableView::setFrame(const Rect& frame)
{
    ScrollView::setFrame(frame);
    // Before the first load there is nothing to lay out.
    if (!m_hasLoaded)
        return;
    // A new width changes the header and footer widths and the content size, so both are redone
    // before tiling.
    layoutTableHeaderAndFooter();
    updateContentSize();
    layoutVisibleRows();
    layoutIndexView();
}

// Like the platform's table, one that was never loaded loads on its first layout.
void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Without a data source the table stays unloaded and tries again on the next layout pass.
    if (!m_hasLoaded) {
        if (dataSource())
            reload(false);
        return;
    }
    layoutTableHeaderAndFooter();
    updateContentSize();
    layoutVisibleRows();
    layoutIndexView();
}

}
