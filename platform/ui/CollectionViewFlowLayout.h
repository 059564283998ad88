#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

class CollectionView;

enum class CollectionViewScrollDirection { Vertical, Horizontal };

// Lays items out in lines across the scroll direction, wrapping to the next line when an item doesn't fit.
// Each section has its header, then its inset, lines and footer. Items are centred on their line's height.
// As on the platform a line of several items spreads them to both edges (the spacing given is the least),
// and a line of one item centres it. The collection view's delegate may give sizes, insets and spacings per
// item and section (CollectionViewDelegateFlowLayout); the properties here are the defaults.
class CollectionViewFlowLayout {
public:
    Size itemSize() const { return m_itemSize; }
    void setItemSize(Size size)
    {
        m_itemSize = size;
        m_invalid = true;
    }
    double minimumLineSpacing() const { return m_minimumLineSpacing; }
    void setMinimumLineSpacing(double spacing)
    {
        m_minimumLineSpacing = spacing;
        m_invalid = true;
    }
    double minimumInteritemSpacing() const { return m_minimumInteritemSpacing; }
    void setMinimumInteritemSpacing(double spacing)
    {
        m_minimumInteritemSpacing = spacing;
        m_invalid = true;
    }
    EdgeInsets sectionInset() const { return m_sectionInset; }
    void setSectionInset(const EdgeInsets& inset)
    {
        m_sectionInset = inset;
        m_invalid = true;
    }
    // The header's height in a vertical layout, its width in a horizontal one; the other side fills the view.
    Size headerReferenceSize() const { return m_headerReferenceSize; }
    void setHeaderReferenceSize(Size size)
    {
        m_headerReferenceSize = size;
        m_invalid = true;
    }
    Size footerReferenceSize() const { return m_footerReferenceSize; }
    void setFooterReferenceSize(Size size)
    {
        m_footerReferenceSize = size;
        m_invalid = true;
    }
    CollectionViewScrollDirection scrollDirection() const { return m_scrollDirection; }
    void setScrollDirection(CollectionViewScrollDirection direction)
    {
        m_scrollDirection = direction;
        m_invalid = true;
    }

    void invalidateLayout() { m_invalid = true; }
    bool isInvalid() const { return m_invalid; }

    // Computes every frame from the collection view's data source, delegate and size.
    void prepareLayout(CollectionView& collectionView);
    Size collectionViewContentSize() const { return m_contentSize; }

    int numberOfSections() const { return static_cast<int>(m_sections.size()); }
    int numberOfItemsInSection(int section) const;
    std::optional<Rect> frameForItem(const IndexPath& indexPath) const;
    // Kind is CollectionView::ElementKindSectionHeader or ...Footer; none when its size is zero.
    std::optional<Rect> frameForSupplementaryView(const std::string& kind, int section) const;
    std::vector<IndexPath> indexPathsForItemsInRect(const Rect& rect) const;
    std::vector<int> sectionsWithSupplementaryViewsInRect(const std::string& kind, const Rect& rect) const;
    std::optional<IndexPath> indexPathForItemAtPoint(Point point) const;

private:
    struct Item {
        IndexPath indexPath;
        Rect frame;
        // The item's line along the scroll direction; both only grow from item to item.
        double lineStart { 0 };
        double lineEnd { 0 };
    };
    struct Section {
        size_t firstItem { 0 };
        size_t itemCount { 0 };
        Rect header;
        Rect footer;
    };

    double major(Point p) const;
    double majorStart(const Rect& r) const;
    double majorEnd(const Rect& r) const;
    // The items whose line crosses [start, end) along the scroll direction.
    std::pair<size_t, size_t> itemRangeForMajor(double start, double end) const;

    Size m_itemSize { 50, 50 };
    double m_minimumLineSpacing { 10 };
    double m_minimumInteritemSpacing { 10 };
    EdgeInsets m_sectionInset;
    Size m_headerReferenceSize;
    Size m_footerReferenceSize;
    CollectionViewScrollDirection m_scrollDirection { CollectionViewScrollDirection::Vertical };
    bool m_invalid { true };

    std::vector<Item> m_items;
    std::vector<Section> m_sections;
    Size m_contentSize;
};

}
