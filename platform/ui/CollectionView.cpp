#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ui {

namespace {

    // A data source that never dequeues must not grow the pools for ever.
    constexpr size_t MaximumPooledViews = 64;

    std::string supplementaryKey(const std::string& kind, const std::string& identifier)
    {
        return kind + "/" + identifier;
    }

}

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame)
    , m_layout(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>())
{
}

CollectionView::~CollectionView() = default;

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate)
{
    auto strong = delegate.lock();
    m_collectionDelegate = std::move(delegate);
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(strong));
    m_layout->invalidateLayout();
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout)
{
    if (!layout)
        return;
    m_layout = std::move(layout);
    if (m_hasLoaded)
        reloadData();
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory)
{
    m_cellFactories[identifier] = std::move(factory);
}

void CollectionView::registerSupplementaryView(
    const std::string& kind, const std::string& identifier, SupplementaryViewFactory factory)
{
    m_supplementaryFactories[supplementaryKey(kind, identifier)] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier, const IndexPath&)
{
    if (auto pool = m_cellPool.find(identifier); pool != m_cellPool.end() && !pool->second.empty()) {
        auto cell = std::move(pool->second.back());
        pool->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_cellFactories.find(identifier);
    std::shared_ptr<CollectionViewCell> cell
        = factory != m_cellFactories.end() && factory->second ? factory->second() : nullptr;
    if (!cell)
        throw std::invalid_argument("no collection view cell registered for \"" + identifier + "\"");
    cell->m_reuseIdentifier = identifier;
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& identifier, const IndexPath&)
{
    std::string key = supplementaryKey(kind, identifier);
    if (auto pool = m_supplementaryPool.find(key); pool != m_supplementaryPool.end() && !pool->second.empty()) {
        auto view = std::move(pool->second.back());
        pool->second.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto factory = m_supplementaryFactories.find(key);
    std::shared_ptr<CollectionReusableView> view
        = factory != m_supplementaryFactories.end() && factory->second ? factory->second() : nullptr;
    if (!view)
        throw std::invalid_argument("no collection view " + kind + " registered for \"" + identifier + "\"");
    view->m_reuseIdentifier = identifier;
    return view;
}

void CollectionView::reloadData()
{
    if (m_tiling) {
        m_reloadPending = true;
        return;
    }
    auto keepAlive = weak_from_this().lock();
    m_hasLoaded = true;
    m_selectedItem.reset();
    for (auto& [indexPath, cell] : std::exchange(m_visibleCells, {}))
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
        Point kept { std::min(offset.x, maximum.x), std::min(offset.y, maximum.y) };
        if (kept != offset)
            setContentOffset(kept);
    }
    layoutVisibleItems();
}

void CollectionView::prepareLayout()
{
    m_layout->prepareLayout(*this);
    m_preparedSize = frame().size;
    setContentSize(m_layout->collectionViewContentSize());
}

void CollectionView::layoutVisibleItems()
{
    if (m_tiling)
        return;
    m_tiling = true;
    auto keepAlive = weak_from_this().lock();
    Rect visible = bounds();
    std::map<IndexPath, Rect> wanted;
    for (auto& indexPath : m_layout->indexPathsForItemsInRect(visible))
        wanted.emplace(indexPath, *m_layout->frameForItem(indexPath));

    for (auto& [indexPath, cell] : std::exchange(m_visibleCells, {})) {
        if (wanted.contains(indexPath))
            m_visibleCells.emplace(indexPath, cell);
        else
            recycleCell(cell);
    }
    for (auto& [indexPath, frame] : wanted) {
        if (auto found = m_visibleCells.find(indexPath); found != m_visibleCells.end()) {
            found->second->setFrame(frame);
            continue;
        }
        if (auto cell = makeCell(indexPath, frame))
            m_visibleCells[indexPath] = cell;
    }
    layoutSupplementaryViews(ElementKindSectionHeader, m_headerViews);
    layoutSupplementaryViews(ElementKindSectionFooter, m_footerViews);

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
    if (auto pool = m_cellPool.find(cell->reuseIdentifier()); pool != m_cellPool.end())
        std::erase(pool->second, cell);
    std::erase_if(m_visibleCells, [&](auto& entry) { return entry.second == cell; });

    cell->setFrame(frame);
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
    cell->setHighlighted(false);
    cell->removeFromSuperview();
    if (cell->reuseIdentifier().empty())
        return;
    auto& pool = m_cellPool[cell->reuseIdentifier()];
    if (pool.size() < MaximumPooledViews && std::find(pool.begin(), pool.end(), cell) == pool.end())
        pool.push_back(cell);
}

void CollectionView::recycleSupplementaryView(
    const std::string& kind, const std::shared_ptr<CollectionReusableView>& view)
{
    view->removeFromSuperview();
    if (view->reuseIdentifier().empty())
        return;
    auto& pool = m_supplementaryPool[supplementaryKey(kind, view->reuseIdentifier())];
    if (pool.size() < MaximumPooledViews && std::find(pool.begin(), pool.end(), view) == pool.end())
        pool.push_back(view);
}

void CollectionView::layoutSupplementaryViews(
    const std::string& kind, std::map<int, std::shared_ptr<CollectionReusableView>>& views)
{
    auto sections = m_layout->sectionsWithSupplementaryViewsInRect(kind, bounds());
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
    if (!frame)
        return;
    Rect visible = bounds();
    EdgeInsets inset = contentInset();
    Point offset = contentOffset();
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
    auto found = m_visibleCells.find(indexPath);
    return found == m_visibleCells.end() ? nullptr : found->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const
{
    for (auto& [indexPath, visible] : m_visibleCells) {
        if (visible.get() == &cell)
            return indexPath;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const
{
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    cells.reserve(m_visibleCells.size());
    for (auto& [indexPath, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    std::vector<IndexPath> indexPaths;
    indexPaths.reserve(m_visibleCells.size());
    for (auto& [indexPath, cell] : m_visibleCells)
        indexPaths.push_back(indexPath);
    return indexPaths;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(
    const std::string& kind, int section) const
{
    auto& views = kind == ElementKindSectionHeader ? m_headerViews : m_footerViews;
    auto found = views.find(section);
    return found == views.end() ? nullptr : found->second;
}

void CollectionView::selectItemAtIndexPath(
    const IndexPath& indexPath, bool animated, CollectionViewScrollPosition position)
{
    if (!m_layout->frameForItem(indexPath))
        return;
    if (m_selectedItem && *m_selectedItem != indexPath) {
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
    if (m_selectedItem == indexPath)
        m_selectedItem.reset();
    if (auto cell = cellForItemAtIndexPath(indexPath))
        cell->setSelected(false);
}

void CollectionView::cellTouchBegan(CollectionViewCell& cell)
{
    m_pressedCell.reset();
    if (!m_allowsSelection)
        return;
    m_pressedCell = std::static_pointer_cast<CollectionViewCell>(cell.weak_from_this().lock());
    cell.setHighlighted(true);
}

void CollectionView::cellTouchMoved(CollectionViewCell& cell, bool inside)
{
    if (m_pressedCell.lock().get() == &cell)
        cell.setHighlighted(inside);
}

void CollectionView::cellTouchEnded(CollectionViewCell& cell, bool inside)
{
    auto pressed = std::exchange(m_pressedCell, {}).lock();
    if (pressed.get() != &cell)
        return;
    cell.setHighlighted(false);
    auto indexPath = inside ? indexPathForCell(cell) : std::nullopt;
    if (!indexPath)
        return;
    auto keepAlive = weak_from_this().lock();
    auto delegate = this->delegate();
    if (delegate && !delegate->shouldSelectItemAtIndexPath(*this, *indexPath))
        return;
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

void CollectionView::cellTouchCancelled(CollectionViewCell& cell)
{
    m_pressedCell.reset();
    cell.setHighlighted(false);
}

void CollectionView::didScroll() { layoutVisibleItems(); }

void CollectionView::setFrame(const Rect& frame)
{
    ScrollView::setFrame(frame);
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
        if (dataSource())
            reloadData();
        return;
    }
    if (m_layout->isInvalid() || frame().size != m_preparedSize)
        prepareLayout();
    layoutVisibleItems();
}

}
