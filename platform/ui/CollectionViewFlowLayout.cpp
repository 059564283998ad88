/*
 * Computes, in one pass over the data source and delegate, the frame of every item and every
 * section's header and footer. Items are kept in one flat vector in section and line order; each
 * section records where its items start and how many it has. Lookups either index into that vector
 * directly or binary-search it by each item's line bounds along the scroll direction, which works
 * because those bounds never decrease. major, majorStart and majorEnd pick the axis from the
 * scroll direction, so one code path serves both directions. The setters only mark the layout
 * invalid; queries reflect a change only after prepareLayout runs again.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

    // A NaN, infinite, zero or negative value becomes 0 (for example -5 → 0), so a bad size
    // collapses to nothing instead of corrupting the running positions.
    double usable(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

}

double CollectionViewFlowLayout::major(Point p) const
{
    // The scroll axis: y when vertical, x when horizontal.
    return m_scrollDirection == CollectionViewScrollDirection::Vertical ? p.y : p.x;
}

double CollectionViewFlowLayout::majorStart(const Rect& r) const
{
    return m_scrollDirection == CollectionViewScrollDirection::Vertical ? r.minY() : r.minX();
}

double CollectionViewFlowLayout::majorEnd(const Rect& r) const
{
    return m_scrollDirection == CollectionViewScrollDirection::Vertical ? r.maxY() : r.maxX();
}

void CollectionViewFlowLayout::prepareLayout(CollectionView& collectionView)
{
    // Earlier results are dropped, and the layout counts as valid again from here.
    m_items.clear();
    m_sections.clear();
    m_invalid = false;
    bool vertical = m_scrollDirection == CollectionViewScrollDirection::Vertical;
    Size viewSize = collectionView.frame().size;
    // The cross length is the view's width for vertical scrolling and its height for horizontal.
    double crossLength = vertical ? viewSize.width : viewSize.height;
    auto dataSource = collectionView.dataSource();
    // Per-section and per-item values come from the delegate only if it implements the flow-layout
    // protocol; otherwise the properties are used.
    auto flow = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(collectionView.delegate());

    double position = 0;
    // Negative counts clamp to 0. With no data source there are no sections, and the content is 0
    // long in the scroll direction.
    int sections = dataSource ? std::max(0, dataSource->numberOfSectionsInCollectionView(collectionView)) : 0;
    m_sections.reserve(sections);
    for (int section = 0; section < sections; ++section) {
        Section geometry;
        // Index of this section's first item in m_items, taken before its items are appended.
        geometry.firstItem = m_items.size();
        int count = std::max(0, dataSource->numberOfItemsInSection(collectionView, section));
        geometry.itemCount = static_cast<size_t>(count);
        EdgeInsets inset = flow ? flow->insetForSectionAtIndex(collectionView, *this, section) : m_sectionInset;
        double lineSpacing
            = flow ? flow->minimumLineSpacingForSectionAtIndex(collectionView, *this, section) : m_minimumLineSpacing;
        double interitemSpacing = flow ? flow->minimumInteritemSpacingForSectionAtIndex(collectionView, *this, section)
                                       : m_minimumInteritemSpacing;
        Size headerSize
            = flow ? flow->referenceSizeForHeaderInSection(collectionView, *this, section) : m_headerReferenceSize;
        Size footerSize
            = flow ? flow->referenceSizeForFooterInSection(collectionView, *this, section) : m_footerReferenceSize;

        double headerLength = usable(vertical ? headerSize.height : headerSize.width);
        if (headerLength > 0)
            geometry.header = vertical ? Rect(0, position, crossLength, headerLength)
                                       : Rect(position, 0, headerLength, crossLength);
        // position is the running offset along the scroll direction; a missing header adds 0.
        position += headerLength;

        // An empty section gets no inset or lines, only its header and footer.
        if (count > 0) {
            double crossInsetStart = vertical ? inset.left : inset.top;
            // Cross space between the two insets: a width of 320 with left and right insets of 10
            // leaves 300.
            double available = crossLength - crossInsetStart - (vertical ? inset.right : inset.bottom);
            position += vertical ? inset.top : inset.left;

            std::vector<std::pair<int, Size>> line;
            double lineCross = 0;
            bool firstLine = true;
            bool severalOnALine = false;
            // Places the collected line at position, then advances position by the line's length.
            auto placeLine = [&] {
                if (line.empty())
                    return;
                // Line spacing goes only between lines, never before the first line of a section.
                if (!firstLine)
                    position += lineSpacing;
                firstLine = false;
                double lineMajor = 0;
                double itemsCross = 0;
                for (auto& [item, size] : line) {
                    lineMajor = std::max(lineMajor, vertical ? size.height : size.width);
                    itemsCross += vertical ? size.width : size.height;
                }
                double cross = crossInsetStart;
                // Example: available 300 with three items 80 wide gives itemsCross 240 and gap 30,
                // so the items start at 0, 110 and 220 past the inset and the last one ends at
                // 300. Because a line fills only while items and spacings fit, gap is never below
                // the interitem spacing, apart from the 0.001 tolerance. A lone item 80 wide is
                // moved 110 in; std::max keeps an item wider than the space at the start.
                double gap = 0;
                // A lone item is centred, unless a line above held several: then it is a grid's last odd item
                // and starts its line, under the first item of the lines above.
                if (line.size() == 1 && !severalOnALine)
                    cross += std::max(0.0, (available - itemsCross) / 2);
                else if (line.size() > 1)
                    gap = (available - itemsCross) / static_cast<double>(line.size() - 1);
                // Once any line in the section has held several items, every later lone item is
                // left-aligned instead of centred.
                severalOnALine = severalOnALine || line.size() > 1;
                for (auto& [item, size] : line) {
                    double itemMajor = vertical ? size.height : size.width;
                    double at = position + (lineMajor - itemMajor) / 2;
                    Rect frame = vertical ? Rect(cross, at, size.width, size.height)
                                          : Rect(at, cross, size.width, size.height);
                    // Every item on the line stores the same line bounds; the range searches below
                    // rely on them.
                    m_items.push_back({ { section, item }, frame, position, position + lineMajor });
                    cross += (vertical ? size.width : size.height) + gap;
                }
                position += lineMajor;
                line.clear();
                lineCross = 0;
            };
            for (int item = 0; item < count; ++item) {
                Size size = flow ? flow->sizeForItemAtIndexPath(collectionView, *this, { section, item }) : m_itemSize;
                size = { usable(size.width), usable(size.height) };
                double itemCross = vertical ? size.width : size.height;
                // A new line starts only when the current one is not empty, so an item wider than
                // the space still gets a line to itself. The 0.001 keeps an exact fit from
                // wrapping because of rounding.
                if (!line.empty() && lineCross + interitemSpacing + itemCross > available + 0.001)
                    placeLine();
                lineCross = line.empty() ? itemCross : lineCross + interitemSpacing + itemCross;
                line.emplace_back(item, size);
            }
            // Places the items still held after the loop.
            placeLine();
            position += vertical ? inset.bottom : inset.right;
        }

        double footerLength = usable(vertical ? footerSize.height : footerSize.width);
        if (footerLength > 0)
            geometry.footer = vertical ? Rect(0, position, crossLength, footerLength)
                                       : Rect(position, 0, footerLength, crossLength);
        position += footerLength;
        m_sections.push_back(geometry);
    }
    // The cross side always equals the view's; only the scroll-direction length comes from the
    // layout.
    m_contentSize = vertical ? Size { viewSize.width, position } : Size { position, viewSize.height };
}

int CollectionViewFlowLayout::numberOfItemsInSection(int section) const
{
    // Any out-of-range section gives 0.
    return section >= 0 && section < numberOfSections() ? static_cast<int>(m_sections[section].itemCount) : 0;
}

std::optional<Rect> CollectionViewFlowLayout::frameForItem(const IndexPath& indexPath) const
{
    // A bad section also fails here, because its count is 0.
    if (indexPath.row < 0 || indexPath.row >= numberOfItemsInSection(indexPath.section))
        return std::nullopt;
    return m_items[m_sections[indexPath.section].firstItem + indexPath.row].frame;
}

std::optional<Rect> CollectionViewFlowLayout::frameForSupplementaryView(const std::string& kind, int section) const
{
    if (section < 0 || section >= numberOfSections())
        return std::nullopt;
    const Rect& rect
        = kind == CollectionView::ElementKindSectionHeader ? m_sections[section].header : m_sections[section].footer;
    // A header or footer is only set when its length is above 0, so an empty rect means there is
    // none.
    if (rect.isEmpty())
        return std::nullopt;
    return rect;
}

std::pair<size_t, size_t> CollectionViewFlowLayout::itemRangeForMajor(double start, double end) const
{
    // first is the first item whose line ends after start; last is the first whose line starts at
    // or after end. Example: lines [0,50) and [60,110) with start 55 and end 65 give just the
    // second line's items.
    auto first
        = std::partition_point(m_items.begin(), m_items.end(), [&](const Item& item) { return item.lineEnd <= start; });
    auto last = std::partition_point(first, m_items.end(), [&](const Item& item) { return item.lineStart < end; });
    return { static_cast<size_t>(first - m_items.begin()), static_cast<size_t>(last - m_items.begin()) };
}

std::vector<IndexPath> CollectionViewFlowLayout::indexPathsForItemsInRect(const Rect& rect) const
{
    std::vector<IndexPath> found;
    // The range covers whole lines, so each item is still checked against the rect's cross extent.
    auto [first, last] = itemRangeForMajor(majorStart(rect), majorEnd(rect));
    for (size_t i = first; i < last; ++i) {
        if (m_items[i].frame.intersects(rect))
            found.push_back(m_items[i].indexPath);
    }
    return found;
}

std::vector<int> CollectionViewFlowLayout::sectionsWithSupplementaryViewsInRect(
    const std::string& kind, const Rect& rect) const
{
    std::vector<int> found;
    // A linear scan, since sections are checked one by one.
    for (int section = 0; section < numberOfSections(); ++section) {
        auto frame = frameForSupplementaryView(kind, section);
        if (frame && frame->intersects(rect))
            found.push_back(section);
    }
    return found;
}

std::optional<IndexPath> CollectionViewFlowLayout::indexPathForItemAtPoint(Point point) const
{
    double at = major(point);
    // nextafter gives the smallest range that still contains the point, selecting just the line
    // under it, if any.
    auto [first, last] = itemRangeForMajor(at, std::nextafter(at, at + 1));
    for (size_t i = first; i < last; ++i) {
        // The point may fall in a gap between a line's items, and then nothing matches.
        if (m_items[i].frame.contains(point))
            return m_items[i].indexPath;
    }
    return std::nullopt;
}

}
