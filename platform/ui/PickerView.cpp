/*
 * Shows columns of rows from a data source, keeping for each component a row count, a selected row
 * and the row views the delegate gave. Counts load lazily: queries, layout and draw call
 * loadIfNeeded, and a new data source clears m_loaded. The selection changes through selectRow, a
 * drag on a column or a tap on a row. Each change rebuilds the row views around the selection and
 * redraws. Only a finished or cancelled touch that changed the row tells the delegate. draw paints
 * rows without a view as titles.
 */
#include "platform/ui/PickerView.h"

#include "platform/ui/AttributedString.h"

#include <cmath>

namespace ui {

namespace {

    constexpr double defaultRowHeight = 36;
    // A touch that moves less than this is a tap on a row.
    constexpr double tapSlop = 8;

}

// Clipping cuts off row views placed above and below the visible area.
PickerView::PickerView() { setClipsToBounds(true); }

PickerView::PickerView(const Rect& frame)
    : View(frame)
{
    setClipsToBounds(true);
}

PickerView::~PickerView() = default;

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    // The new source's counts are read on the next query, layout or draw.
    m_loaded = false;
    setNeedsLayout();
    setNeedsDisplay();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate)
{
    m_delegate = std::move(delegate);
    setNeedsLayout();
    setNeedsDisplay();
}

void PickerView::setFont(const Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void PickerView::loadIfNeeded()
{
    if (!m_loaded)
        reloadAllComponents();
}

void PickerView::loadComponent(int component)
{
    auto dataSource = m_dataSource.lock();
    auto& entry = m_components[component];
    // A negative count from the data source becomes 0. A selection kept from before is clamped
    // into the new range: row 7 with 5 rows becomes 4, and with 0 rows it becomes 0.
    entry.rows = dataSource ? std::max(0, dataSource->numberOfRowsInComponent(*this, component)) : 0;
    entry.selected = std::clamp(entry.selected, 0, std::max(0, entry.rows - 1));
}

void PickerView::reloadAllComponents()
{
    // Holds a reference to this view while the data source and delegate run.
    auto protect = weak_from_this().lock();
    m_loaded = true;
    auto dataSource = m_dataSource.lock();
    int count = dataSource ? std::max(0, dataSource->numberOfComponents(*this)) : 0;
    // Existing entries keep their selected rows, which loadComponent then clamps.
    m_components.resize(count);
    for (int component = 0; component < count; ++component)
        loadComponent(component);
    updateRowViews();
    setNeedsDisplay();
}

void PickerView::reloadComponent(int component)
{
    // Reloading one component before anything is loaded loads them all.
    if (!m_loaded) {
        reloadAllComponents();
        return;
    }
    if (component < 0 || component >= static_cast<int>(m_components.size()))
        return;
    loadComponent(component);
    updateRowViews();
    setNeedsDisplay();
}

int PickerView::numberOfComponents()
{
    loadIfNeeded();
    return static_cast<int>(m_components.size());
}

int PickerView::numberOfRowsInComponent(int component)
{
    loadIfNeeded();
    if (component < 0 || component >= static_cast<int>(m_components.size()))
        return 0;
    return m_components[component].rows;
}

int PickerView::selectedRowInComponent(int component)
{
    loadIfNeeded();
    // Returns -1 when the component does not exist or has no rows.
    if (component < 0 || component >= static_cast<int>(m_components.size()) || m_components[component].rows == 0)
        return -1;
    return m_components[component].selected;
}

void PickerView::selectRow(int row, int component, bool animated)
{
    loadIfNeeded();
    if (component < 0 || component >= static_cast<int>(m_components.size()))
        return;
    auto& entry = m_components[component];
    if (entry.rows == 0)
        return;
    // A row past either end selects the first or last row. The delegate is not told.
    entry.selected = std::clamp(row, 0, entry.rows - 1);
    updateRowViews();
    setNeedsDisplay();
}

double PickerView::rowHeightForComponent(int component)
{
    auto delegate = m_delegate.lock();
    // No delegate, or a height of zero or less, gives 36.
    double height = delegate ? delegate->rowHeightForComponent(*this, component) : defaultRowHeight;
    return height > 0 ? height : defaultRowHeight;
}

Rect PickerView::rectForComponent(int component)
{
    int count = numberOfComponents();
    if (component < 0 || component >= count)
        return {};
    auto delegate = m_delegate.lock();
    std::vector<double> widths(count, 0);
    double fixed = 0;
    int flexible = 0;
    for (int i = 0; i < count; ++i) {
        widths[i] = delegate ? std::max(0.0, delegate->widthForComponent(*this, i)) : 0;
        fixed += widths[i];
        if (widths[i] == 0)
            ++flexible;
    }
    // Components with width 0 share what the fixed widths leave. In a width of 320 with widths
    // 100, 0 and 0, each flexible column gets (320 - 100) / 2 = 110, so component 2 starts at x
    // 210.
    double share = flexible ? std::max(0.0, bounds().width() - fixed) / flexible : 0;
    double total = 0;
    for (auto& width : widths) {
        if (width == 0)
            width = share;
        total += width;
    }
    // Columns narrower in total than the bounds are centred. Fixed widths of 80 and 120 in 320
    // start at x 60.
    double x = bounds().x() + std::max(0.0, (bounds().width() - total) / 2);
    for (int i = 0; i < component; ++i)
        x += widths[i];
    return { x, bounds().y(), widths[component], bounds().height() };
}

std::optional<std::pair<int, int>> PickerView::rowAtPoint(Point point)
{
    int count = numberOfComponents();
    for (int component = 0; component < count; ++component) {
        Rect column = rectForComponent(component);
        if (!column.contains(point))
            continue;
        auto& entry = m_components[component];
        if (entry.rows == 0)
            return std::nullopt;
        double height = rowHeightForComponent(component);
        double selectedTop = column.midY() - height / 2;
        // Rows stack above and below the selected row, which is centred on the column's middle.
        // With a row height of 36 and midY 100, the selected row spans 82 to 118. A y of 130 gives
        // floor(48 / 36) = 1, the row after the selected one.
        int row = entry.selected + static_cast<int>(std::floor((point.y - selectedTop) / height));
        if (row < 0 || row >= entry.rows)
            return std::nullopt;
        return std::make_pair(row, component);
    }
    return std::nullopt;
}

int PickerView::visibleRowsAround(int component)
{
    // Rows per half of the height, rounded up. A height of 216 with rows of 36 gives 3, so the
    // selected row plus or minus 3 is laid out.
    return static_cast<int>(std::ceil(bounds().height() / 2 / rowHeightForComponent(component)));
}

std::shared_ptr<View> PickerView::viewForRow(int row, int component) const
{
    if (component < 0 || component >= static_cast<int>(m_components.size()))
        return nullptr;
    for (auto& [shown, view] : m_components[component].rowViews) {
        if (shown == row)
            return view;
    }
    return nullptr;
}

// Row views are asked for afresh whenever the visible rows change; views given before are offered back
// for reuse, as the platform does.
void PickerView::updateRowViews()
{
    auto delegate = m_delegate.lock();
    for (int component = 0; component < static_cast<int>(m_components.size()); ++component) {
        auto& entry = m_components[component];
        // Every current view goes into a pool, and each row is offered the last one left in it.
        std::vector<std::shared_ptr<View>> reusable;
        for (auto& [row, view] : entry.rowViews)
            reusable.push_back(view);
        entry.rowViews.clear();
        if (delegate && entry.rows > 0) {
            Rect column = rectForComponent(component);
            double height = rowHeightForComponent(component);
            int around = visibleRowsAround(component);
            int first = std::max(0, entry.selected - around);
            int last = std::min(entry.rows - 1, entry.selected + around);
            for (int row = first; row <= last; ++row) {
                std::shared_ptr<View> reusing;
                if (!reusable.empty()) {
                    reusing = reusable.back();
                    reusable.pop_back();
                }
                // The delegate may return the offered view, another view or null. With null, the
                // offered view goes back to the pool and draw paints the row as text.
                auto view = delegate->viewForRow(*this, row, component, reusing);
                if (!view) {
                    if (reusing)
                        reusable.push_back(reusing);
                    continue;
                }
                if (view != reusing && reusing)
                    reusable.push_back(reusing);
                // Takes the returned view out of the pool, where it may sit if it was offered
                // earlier, so the clean-up below does not remove it.
                std::erase(reusable, view);
                double top = column.midY() - height / 2 + (row - entry.selected) * height;
                view->setFrame({ column.x(), top, column.width(), height });
                // Row views take no touches, so touches reach the picker's own handlers.
                view->setUserInteractionEnabled(false);
                if (view->superview().get() != this)
                    addSubview(view);
                entry.rowViews.emplace_back(row, view);
            }
        }
        // Views that no visible row reused leave the hierarchy.
        for (auto& view : reusable)
            view->removeFromSuperview();
    }
}

void PickerView::layoutSubviews()
{
    View::layoutSubviews();
    // Row frames depend on the bounds, so they are placed again at each layout.
    loadIfNeeded();
    updateRowViews();
}

void PickerView::draw(GraphicsContext& context)
{
    loadIfNeeded();
    for (int component = 0; component < static_cast<int>(m_components.size()); ++component) {
        auto& entry = m_components[component];
        Rect column = rectForComponent(component);
        double height = rowHeightForComponent(component);
        double selectedTop = column.midY() - height / 2;

        auto delegate = m_delegate.lock();
        int around = visibleRowsAround(component);
        for (int row = std::max(0, entry.selected - around); row <= std::min(entry.rows - 1, entry.selected + around);
             ++row) {
            // Rows that have a view are skipped, and without a delegate there is no title to ask
            // for.
            if (viewForRow(row, component) || !delegate)
                continue;
            int distance = std::abs(row - entry.selected);
            Rect rect { column.x() + 4, selectedTop + (row - entry.selected) * height, column.width() - 8, height };
            // The selected row is black. Other rows are grey with an alpha of 1 - 0.25 per row of
            // distance, floored at 0.25: 0.75, then 0.5, then 0.25 from three rows away.
            Color color = distance == 0 ? Color::black() : Color::white(0.45, std::max(0.25, 1 - 0.25 * distance));
            context.drawText(AttributedString(delegate->titleForRow(*this, row, component)), rect, m_font, color,
                TextAlignment::Center, LineBreakMode::TruncateTail, 1, true);
        }
        Color lineColor = Color::white(0.8);
        // Two hairlines bound the selected row's band.
        context.drawLine({ column.minX(), selectedTop }, { column.maxX(), selectedTop }, lineColor, 0.5);
        context.drawLine(
            { column.minX(), selectedTop + height }, { column.maxX(), selectedTop + height }, lineColor, 0.5);
    }
}

void PickerView::touchesBegan(const Touch& touch)
{
    loadIfNeeded();
    Point point = convertPointFromView(touch.location, nullptr);
    for (int component = 0; component < static_cast<int>(m_components.size()); ++component) {
        Rect column = rectForComponent(component);
        // Only x is checked, so a touch above or below a column still starts a drag; a column with
        // no rows never does.
        if (point.x >= column.minX() && point.x < column.maxX() && m_components[component].rows > 0) {
            m_drag = Drag { component, m_components[component].selected, point, false };
            return;
        }
    }
    // A touch outside every column leaves no drag, so its moves and end are ignored.
    m_drag.reset();
}

void PickerView::touchesMoved(const Touch& touch)
{
    if (!m_drag)
        return;
    Point point = convertPointFromView(touch.location, nullptr);
    // dy is measured from where the touch began, so the row follows the finger without rounding
    // piling up.
    double dy = point.y - m_drag->start.y;
    // Once past 8 points it stays a drag, even if the finger comes back.
    if (std::abs(dy) > tapSlop)
        m_drag->moved = true;
    if (!m_drag->moved)
        return;
    auto& entry = m_components[m_drag->component];
    // Dragging up brings later rows into the middle.
    int offset = static_cast<int>(std::lround(-dy / rowHeightForComponent(m_drag->component)));
    int row = std::clamp(m_drag->startRow + offset, 0, entry.rows - 1);
    if (row != entry.selected) {
        entry.selected = row;
        updateRowViews();
        setNeedsDisplay();
    }
}

void PickerView::touchesEnded(const Touch& touch)
{
    if (!m_drag)
        return;
    if (!m_drag->moved) {
        Point point = convertPointFromView(touch.location, nullptr);
        // A tap selects the row under it only in the column where the touch began.
        if (auto hit = rowAtPoint(point); hit && hit->second == m_drag->component) {
            m_components[hit->second].selected = hit->first;
            updateRowViews();
            setNeedsDisplay();
        }
    }
    finishTouch(true);
}

void PickerView::touchesCancelled(const Touch&) { finishTouch(true); }

void PickerView::finishTouch(bool notify)
{
    if (!m_drag)
        return;
    // The drag is copied and cleared before the delegate runs, so the delegate sees no touch in
    // progress.
    auto drag = *m_drag;
    m_drag.reset();
    // The components may have been reloaded during the touch, leaving fewer than the drag's
    // column.
    if (drag.component >= static_cast<int>(m_components.size()))
        return;
    int row = m_components[drag.component].selected;
    // The delegate is told only when the row differs from where the touch began, so dragging away
    // and back sends nothing.
    if (!notify || row == drag.startRow)
        return;
    auto protect = weak_from_this().lock();
    if (auto delegate = m_delegate.lock())
        delegate->didSelectRow(*this, row, drag.component);
}

}
