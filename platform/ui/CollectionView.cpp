/*
 * Keeps a scroll view filled with just the cells, section headers and footers that fall in its
 * bounds, asking the flow layout for frames and the data source for views. reloadData recycles
 * everything on screen, prepares the layout and tiles again. After that, each scroll, resize and
 * layout pass calls layoutVisibleItems, which recycles what left the bounds and makes what
 * entered. Views come from reuse pools filled through registered factories and go back under the
 * identifier they were dequeued with. Selection is one optional index path, set by code or by a
 * touch that a CellPress follows from begin to end.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ui {

namespace {

    // Headers and footers share one pool, so the kind is part of the key: a header registered as
    // "banner" is kept under ElementKindSectionHeader + "/banner", apart from a footer with the
    // same identifier.
    std::string supplementaryKey(const std::string& kind, const std::string& identifier)
    {
        return kind + "/" + identifier;
    }

}

// A null layout becomes a default flow layout, so m_layout is never null; setCollectionViewLayout
// keeps that by ignoring null.
CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame)
    , m_layout(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>())
{
}

CollectionView::~CollectionView() = default;

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate)
{
    // Locked first so the same object can be handed to the scroll view as its ScrollViewDelegate;
    // an expired pointer gives the base an empty one.
    auto strong = delegate.lock();
    m_collectionDelegate = std::move(delegate);
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(strong));
    // The delegate may answer the flow layout's per-item questions, so the layout is marked
    // invalid and the next layoutSubviews prepares it again.
    m_layout->invalidateLayout();
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout)
{
    if (!layout)
        return;
    m_layout = std::move(layout);
    // Before the first load nothing is on screen, and the first layoutSubviews loads with the new
    // layout.
    if (m_hasLoaded)
        reloadData();
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory)
{
    m_cellPool.registerFactory(identifier, std::move(factory));
}

void CollectionView::registerSupplementaryView(
    const std::string& kind, const std::string& identifier, SupplementaryViewFactory factory)
{
    m_supplementaryPool.registerFactory(supplementaryKey(kind, identifier), std::move(factory));
}

// A pooled view already carries the identifier it was pooled under.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier, const IndexPath&)
{
    auto cell = m_cellPool.dequeue(identifier);
    // Null here is treated as an identifier that was never registered.
    if (!cell)
        throw std::invalid_argument("no collection view cell registered for \"" + identifier + "\"");
    // Stamped so recycleCell puts the cell back under the same identifier.
    cell->m_reuseIdentifier = identifier;
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& identifier, const IndexPath&)
{
    auto view = m_supplementaryPool.dequeue(supplementaryKey(kind, identifier));
    if (!view)
        throw std::invalid_argument("no collection view " + kind + " registered for \"" + identifier + "\"");
    view->m_reuseIdentifier = identifier;
    return view;
}

void CollectionView::reloadData()
{
    // A reload asked for while layoutVisibleItems runs (from a data source or willDisplayCell
    // callback) is deferred; layoutVisibleItems runs it once it has finished.
    if (m_tiling) {
        m_reloadPending = true;
        return;
    }
    // A strong reference, so callbacks that drop the last owner cannot destroy the view
    // mid-reload.
    auto keepAlive = weak_from_this().lock();
    m_hasLoaded = true;
    m_selectedItem.reset();
    // Every visible cell, header and footer goes back to its pool, so the pass below asks the data
    // source for all of them anew.
    for (auto& [indexPath, cell] : m_visibleCells.takeAll())
        recycleCell(cell);
    for (auto& [section, view] : std::exchange(m_headerViews, {}))
        recycleSupplementaryView(ElementKindSectionHeader, view);
    for (auto& [section, view] : std::exchange(m_footerViews, {}))
        recycleSupplementaryView(ElementKindSectionFooter, view);
    prepareLayout();

    // Content that shrank below the offset pulls it back, unless a finger holds it.
    if (!isDragging()) {
        Point offset = contentOffset();
        Point maximum = maximumContentOffset();
        // Only an offset past the new maximum moves: with a maximum y of 400, an offset y of 900
        // becomes 400 while 200 stays.
        Point kept { std::min(offset.x, maximum.x), std::min(offset.y, maximum.y) };
        if (kept != offset)
            setContentOffset(kept);
    }
    layoutVisibleItems();
}

void CollectionView::prepareLayout()
{
    m_layout->prepareLayout(*this);
    // Recorded so setFrame and layoutSubviews prepare again only when the size changes.
    m_preparedSize = frame().size;
    setContentSize(m_layout->collectionViewContentSize());
}

void CollectionView::layoutVisibleItems()
{
    // Guards against reentry, since making cells calls into the data source and delegate, which
    // may scroll or lay out again.
    if (m_tiling)
        return;
    m_tiling = true;
    auto keepAlive = weak_from_this().lock();
    Rect visible = bounds();
    std::map<IndexPath, Rect> wanted;
    // bounds() is the visible part of the content; each index path the layout reports there must
    // have a frame, as it is dereferenced.
    for (auto& indexPath : m_layout->indexPathsForItemsInRect(visible))
        wanted.emplace(indexPath, *m_layout->frameForItem(indexPath));

    // Cells whose index paths are no longer wanted go through recycleCell, and new ones come from
    // makeCell, which returns null without a data source.
    m_visibleCells.retile(
        wanted, [this](auto& cell) { recycleCell(cell); },
        [this](auto& indexPath, auto& frame) { return makeCell(indexPath, frame); });
    layoutSupplementaryViews(ElementKindSectionHeader, m_headerViews);
    layoutSupplementaryViews(ElementKindSectionFooter, m_footerViews);

    // Cleared before the deferred reload, which would otherwise be deferred again.
    m_tiling = false;
    if (m_reloadPending) {
        m_reloadPending = false;
        reloadData();
    }
}

std::shared_ptr<CollectionViewCell> CollectionView::makeCell(const IndexPath& indexPath, const Rect& frame)
{
    auto dataSource = this->dataSource();
    if (!dataSource)
        return nullptr;
    auto cell = dataSource->cellForItemAtIndexPath(*this, indexPath);
    // The platform would stop the app here; an empty item keeps the view usable.
    if (!cell)
        cell = std::make_shared<CollectionViewCell>();
    // A data source may return a cell it keeps itself instead of dequeuing one; taking it out of
    // the pool and the visible set keeps one object from being handed out or shown twice.
    m_cellPool.remove(cell->reuseIdentifier(), cell);
    m_visibleCells.forget(cell);

    cell->setFrame(frame);
    // Selection lives in m_selectedItem, not the cell, so a reused cell takes the state of the
    // item it now shows.
    cell->setSelected(m_selectedItem == indexPath);
    if (auto delegate = this->delegate())
        delegate->willDisplayCell(*this, *cell, indexPath);
    if (cell->superview().get() != this)
        insertSubview(cell, 0);
    cell->layoutIfNeeded();
    return cell;
}

void CollectionView::recycleCell(const std::shared_ptr<CollectionViewCell>& cell)
{
    // Cleared so a pressed cell doesn't come back highlighted. A cell with no reuse identifier,
    // such as the empty one makeCell makes, is not pooled and is let go.
    cell->setHighlighted(false);
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty())
        m_cellPool.put(cell->reuseIdentifier(), cell);
}

void CollectionView::recycleSupplementaryView(
    const std::string& kind, const std::shared_ptr<CollectionReusableView>& view)
{
    view->removeFromSuperview();
    if (!view->reuseIdentifier().empty())
        m_supplementaryPool.put(supplementaryKey(kind, view->reuseIdentifier()), view);
}

void CollectionView::layoutSupplementaryViews(
    const std::string& kind, std::map<int, std::shared_ptr<CollectionReusableView>>& views)
{
    auto sections = m_layout->sectionsWithSupplementaryViewsInRect(kind, bounds());
    // Views of sections that left the bounds go back to the pool; those still in view are kept and
    // only moved.
    for (auto it = views.begin(); it != views.end();) {
        if (std::find(sections.begin(), sections.end(), it->first) != sections.end()) {
            ++it;
            continue;
        }
        recycleSupplementaryView(kind, it->second);
        it = views.erase(it);
    }
    auto dataSource = this->dataSource();
    for (int section : sections) {
        Rect frame = *m_layout->frameForSupplementaryView(kind, section);
        if (auto found = views.find(section); found != views.end()) {
            found->second->setFrame(frame);
            continue;
        }
        // Supplementary views use row 0 of their section. A null answer shows nothing and is asked
        // for again on the next pass.
        auto view = dataSource ? dataSource->viewForSupplementaryElementOfKind(*this, kind, { section, 0 }) : nullptr;
        if (!view)
            continue;
        view->setFrame(frame);
        if (view->superview().get() != this)
            addSubview(view);
        view->layoutIfNeeded();
        views.emplace(section, std::move(view));
    }
}

void CollectionView::scrollToItemAtIndexPath(
    const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated)
{
    auto frame = m_layout->frameForItem(indexPath);
    // An index path the layout doesn't know scrolls nothing.
    if (!frame)
        return;
    Rect visible = bounds();
    EdgeInsets inset = contentInset();
    Point offset = contentOffset();
    // Each position moves one axis and keeps the other. Top with an item at minY 300 and inset top
    // 64 gives offset y 236, just under the inset; CenteredVertically with midY 500 in a 600-tall
    // view gives 200.
    switch (position) {
    case CollectionViewScrollPosition::None:
        scrollRectToVisible(*frame, animated);
        return;
    case CollectionViewScrollPosition::Top:
        offset.y = frame->minY() - inset.top;
        break;
    case CollectionViewScrollPosition::CenteredVertically:
        offset.y = frame->midY() - visible.height() / 2;
        break;
    case CollectionViewScrollPosition::Bottom:
        offset.y = frame->maxY() - visible.height() + inset.bottom;
        break;
    case CollectionViewScrollPosition::Left:
        offset.x = frame->minX() - inset.left;
        break;
    case CollectionViewScrollPosition::CenteredHorizontally:
        offset.x = frame->midX() - visible.width() / 2;
        break;
    case CollectionViewScrollPosition::Right:
        offset.x = frame->maxX() - visible.width() + inset.right;
        break;
    }
    setContentOffset(clampedContentOffset(offset), animated);
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const
{
    return m_visibleCells.cellAt(indexPath);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const
{
    return m_visibleCells.indexPathOf(cell);
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const { return m_visibleCells.cells(); }

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const { return m_visibleCells.indexPaths(); }

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(
    const std::string& kind, int section) const
{
    // Any kind other than the header kind reads the footers.
    auto& views = kind == ElementKindSectionHeader ? m_headerViews : m_footerViews;
    auto found = views.find(section);
    return found == views.end() ? nullptr : found->second;
}

void CollectionView::selectItemAtIndexPath(
    const IndexPath& indexPath, bool animated, CollectionViewScrollPosition position)
{
    // An index path without a frame is ignored. Unlike a tap, this tells the delegate nothing.
    if (!m_layout->frameForItem(indexPath))
        return;
    if (m_selectedItem && *m_selectedItem != indexPath) {
        // Only a visible cell needs its state changed; an off-screen item is marked when makeCell
        // creates it.
        if (auto cell = cellForItemAtIndexPath(*m_selectedItem))
            cell->setSelected(false);
    }
    m_selectedItem = indexPath;
    if (auto cell = cellForItemAtIndexPath(indexPath))
        cell->setSelected(true);
    if (position != CollectionViewScrollPosition::None)
        scrollToItemAtIndexPath(indexPath, position, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath, bool)
{
    // The selection is cleared only if it is this item, but the visible cell is unselected either
    // way.
    if (m_selectedItem == indexPath)
        m_selectedItem.reset();
    if (auto cell = cellForItemAtIndexPath(indexPath))
        cell->setSelected(false);
}

void CollectionView::cellTouchBegan(CollectionViewCell& cell)
{
    // A new touch drops any earlier press, so only the latest touch can select. With selection off
    // no press starts, and its end selects nothing.
    m_press.reset();
    if (m_allowsSelection)
        m_press.begin(cell);
}

void CollectionView::cellTouchMoved(CollectionViewCell& cell, bool inside) { m_press.move(cell, inside); }

void CollectionView::cellTouchEnded(CollectionViewCell& cell, bool inside)
{
    auto pressed = m_press.end(cell);
    if (!pressed)
        return;
    // A touch ending outside the cell, or on a cell no longer visible, selects nothing.
    auto indexPath = inside ? indexPathForCell(cell) : std::nullopt;
    if (!indexPath)
        return;
    // Delegate callbacks may release the view; this keeps it alive until the method returns.
    auto keepAlive = weak_from_this().lock();
    auto delegate = this->delegate();
    if (delegate && !delegate->shouldSelectItemAtIndexPath(*this, *indexPath))
        return;
    // The old selection is reset before didDeselectItemAtIndexPath, so the delegate sees nothing
    // selected then. Tapping the selected item again sends only didSelectItemAtIndexPath.
    if (m_selectedItem && *m_selectedItem != *indexPath) {
        IndexPath previous = *m_selectedItem;
        m_selectedItem.reset();
        if (auto previousCell = cellForItemAtIndexPath(previous))
            previousCell->setSelected(false);
        if (delegate)
            delegate->didDeselectItemAtIndexPath(*this, previous);
    }
    m_selectedItem = indexPath;
    cell.setSelected(true);
    if (delegate)
        delegate->didSelectItemAtIndexPath(*this, *indexPath);
}

void CollectionView::cellTouchCancelled(CollectionViewCell& cell) { m_press.cancel(cell); }

// Each scroll retiles, recycling cells that left the bounds and making those that entered.
void CollectionView::didScroll() { layoutVisibleItems(); }

void CollectionView::setFrame(const Rect& frame)
{
    ScrollView::setFrame(frame);
    // A move that keeps the size, or a frame set before the first load, needs no new layout.
    if (!m_hasLoaded || frame.size == m_preparedSize)
        return;
    prepareLayout();
    layoutVisibleItems();
}

// Like the platform's collection view, one that was never loaded loads on its first layout.
void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!m_hasLoaded) {
        // Without a data source it stays unloaded, so a later layout pass tries again.
        if (dataSource())
            reloadData();
        return;
    }
    // A layout marked invalid (as setDelegate does) or a new size is prepared again before tiling.
    if (m_layout->isInvalid() || frame().size != m_preparedSize)
        prepareLayout();
    layoutVisibleItems();
}

}
