/*
 * Declares a collection view and the protocols its users implement. A data source gives counts,
 * cells and supplementary views; a delegate is told of selection and display; a flow-layout
 * delegate answers item sizes, insets and spacing per section. The view holds data source and
 * delegate weakly and owns the flow layout, which answers all geometry. Counts read through the
 * view come from the layout's last preparation. Cells and headers are made by registered factories
 * and kept in reuse pools between uses.
 */
#pragma once

#include "platform/ui/CellPress.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusePool.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/VisibleCells.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class CollectionView;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;

    // One section unless overridden.
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&, const IndexPath&) = 0;
    // Kind is CollectionView::ElementKindSectionHeader or ...Footer; the index path's row is 0.
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
        CollectionView&, const std::string& kind, const IndexPath&)
    {
        // No supplementary view unless overridden.
        return nullptr;
    }
};

// Derives virtually from ScrollViewDelegate, so setDelegate can hand the same object to the scroll
// view.
class CollectionViewDelegate : public virtual ScrollViewDelegate {
public:
    // Returning false makes a tap select nothing, and the earlier selection stays.
    virtual bool shouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
    virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) { }
    virtual void didDeselectItemAtIndexPath(CollectionView&, const IndexPath&) { }
    // Called from makeCell after the cell has its frame and selection state, before it is added to
    // the view.
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) { }
};

// A delegate that also answers the flow layout's questions per section and item; each answer defaults to
// the layout's property.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    virtual Size sizeForItemAtIndexPath(CollectionView&, CollectionViewFlowLayout& layout, const IndexPath&)
    {
        return layout.itemSize();
    }
    virtual EdgeInsets insetForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, int section)
    {
        return layout.sectionInset();
    }
    virtual double minimumLineSpacingForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, int section)
    {
        return layout.minimumLineSpacing();
    }
    virtual double minimumInteritemSpacingForSectionAtIndex(
        CollectionView&, CollectionViewFlowLayout& layout, int section)
    {
        return layout.minimumInteritemSpacing();
    }
    virtual Size referenceSizeForHeaderInSection(CollectionView&, CollectionViewFlowLayout& layout, int section)
    {
        return layout.headerReferenceSize();
    }
    virtual Size referenceSizeForFooterInSection(CollectionView&, CollectionViewFlowLayout& layout, int section)
    {
        return layout.footerReferenceSize();
    }
};

// None only brings the item into view; the vertical positions set offset y and the horizontal ones
// offset x, leaving the other axis where it is.
enum class CollectionViewScrollPosition { None, Top, CenteredVertically, Bottom, Left, CenteredHorizontally, Right };

// Items in sections, placed by a flow layout. As with the table view only the items and supplementary
// views in view exist; those that scroll out go to reuse pools by identifier. Cells and supplementary
// views come from factories registered by identifier: dequeuing an identifier that was never registered is
// a programming error and throws std::invalid_argument.
class CollectionView : public ScrollView {
public:
    // Passed as kind to the data source and used as the first part of the supplementary pool key.
    static inline const std::string ElementKindSectionHeader = "CollectionElementKindSectionHeader";
    static inline const std::string ElementKindSectionFooter = "CollectionElementKindSectionFooter";

    explicit CollectionView(const Rect& frame = {}, std::shared_ptr<CollectionViewFlowLayout> layout = nullptr);
    ~CollectionView() override;

    const char* className() const override { return "CollectionView"; }

    std::shared_ptr<CollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    // Held weakly, so its owner must keep it alive. Setting it doesn't reload; the first
    // layoutSubviews with a data source loads.
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    std::shared_ptr<CollectionViewDelegate> delegate() const { return m_collectionDelegate.lock(); }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

    std::shared_ptr<CollectionViewFlowLayout> collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout);

    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryViewFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    void registerCell(const std::string& identifier, CellFactory factory);
    void registerSupplementaryView(
        const std::string& kind, const std::string& identifier, SupplementaryViewFactory factory);
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);
    // Same as dequeueReusableCell, under the platform's longer name.
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(
        const std::string& identifier, const IndexPath& indexPath)
    {
        return dequeueReusableCell(identifier, indexPath);
    }
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(
        const std::string& kind, const std::string& identifier, const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryViewOfKind(
        const std::string& kind, const std::string& identifier, const IndexPath& indexPath)
    {
        return dequeueReusableSupplementaryView(kind, identifier, indexPath);
    }

    // Asks the data source and layout again; drops the selection.
    void reloadData();
    // None of these updates just the given items: each runs a full reloadData.
    void reloadSections(const std::vector<int>&) { reloadData(); }
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }
    void insertItemsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }

    // Counts as the layout last prepared them, not asked of the data source anew.
    int numberOfSections() const { return m_layout->numberOfSections(); }
    int numberOfItemsInSection(int section) const { return m_layout->numberOfItemsInSection(section); }

    // Geometry, in content coordinates.
    std::optional<Rect> frameForItemAtIndexPath(const IndexPath& indexPath) const
    {
        return m_layout->frameForItem(indexPath);
    }
    std::optional<IndexPath> indexPathForItemAtPoint(Point point) const
    {
        // Answered by the layout, so it finds items off screen too.
        return m_layout->indexPathForItemAtPoint(point);
    }
    void scrollToItemAtIndexPath(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated);

    // Visible items only.
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind(const std::string& kind, int section) const;

    bool allowsSelection() const { return m_allowsSelection; }
    // Turning it off stops taps from selecting; selectItemAtIndexPath still selects.
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    std::optional<IndexPath> indexPathForSelectedItem() const { return m_selectedItem; }
    void selectItemAtIndexPath(const IndexPath& indexPath, bool animated, CollectionViewScrollPosition position);
    void deselectItemAtIndexPath(const IndexPath& indexPath, bool animated);

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;

protected:
    void didScroll() override;
    // Headers alone (a banner over sections still to come) are no items: a failure shows below them.
    bool showsNoItems() const override
    {
        // Stops at the first section with an item; zero sections count as no items.
        for (int section = 0; section < numberOfSections(); ++section) {
            if (numberOfItemsInSection(section) > 0)
                return false;
        }
        return true;
    }

private:
    // Lets cells report their touches to the cellTouch methods below.
    friend class CollectionViewCell;

    void prepareLayout();
    void layoutVisibleItems();
    void recycleCell(const std::shared_ptr<CollectionViewCell>& cell);
    void recycleSupplementaryView(const std::string& kind, const std::shared_ptr<CollectionReusableView>& view);
    std::shared_ptr<CollectionViewCell> makeCell(const IndexPath& indexPath, const Rect& frame);
    void layoutSupplementaryViews(
        const std::string& kind, std::map<int, std::shared_ptr<CollectionReusableView>>& views);

    void cellTouchBegan(CollectionViewCell& cell);
    void cellTouchMoved(CollectionViewCell& cell, bool inside);
    void cellTouchEnded(CollectionViewCell& cell, bool inside);
    void cellTouchCancelled(CollectionViewCell& cell);

    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    std::weak_ptr<CollectionViewDelegate> m_collectionDelegate;
    // Never null; it answers all geometry.
    std::shared_ptr<CollectionViewFlowLayout> m_layout;
    bool m_hasLoaded { false };
    // Set while layoutVisibleItems runs, so a reentrant call returns at once and a reloadData is
    // deferred into m_reloadPending.
    bool m_tiling { false };
    bool m_reloadPending { false };
    // Frame size at the last prepareLayout; a different size means the layout must be prepared
    // again.
    Size m_preparedSize;

    ReusePool<CollectionViewCell> m_cellPool;
    ReusePool<CollectionReusableView> m_supplementaryPool; // by kind + "/" + identifier
    // Index path to cell for what is on screen, the source for the visible-item queries.
    VisibleCells<CollectionViewCell> m_visibleCells;
    // Header views by section, for sections in the bounds only; footers are kept the same way.
    std::map<int, std::shared_ptr<CollectionReusableView>> m_headerViews;
    std::map<int, std::shared_ptr<CollectionReusableView>> m_footerViews;

    bool m_allowsSelection { true };
    // At most one selected item. It survives scrolling but not reloadData.
    std::optional<IndexPath> m_selectedItem;
    // Follows the touch pressing a cell, so only that touch can select when it ends.
    CellPress<CollectionViewCell> m_press;
};

}
