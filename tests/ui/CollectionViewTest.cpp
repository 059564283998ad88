/*
 * Tests a flow-laid-out collection view hosted in a window. The Items type acts as both data
 * source and flow-layout delegate, and it records every cell request and selection so tests can
 * check what the view asked for. The fixture registers one cell factory that counts the cells it
 * creates and one header factory. Each test then sets section counts, sizes or insets, calls
 * reloadData, and compares frames, visible cells, hit tests and touch results. Layout settings
 * must be in place before reloadData for the frames to reflect them.
 */
#include "platform/ui/CollectionView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/ui/ScrollTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace ui;
using scrolltest::tap;

namespace {

// A test double for both protocols; each test sets its public fields before reloadData and reads
// them afterwards.
class Items : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
public:
    // One entry per section giving that section's item count; the default is a single section of
    // four items.
    std::vector<int> itemsPerSection { 4 };
    // When this is empty, item sizes come from the base delegate's default instead.
    std::function<Size(const IndexPath&)> size;
    bool headers { false };

    // Every index path a cell was requested for, in order and with duplicates, so a test can tell
    // whether an item was asked for more than once.
    std::vector<IndexPath> asked;
    std::vector<IndexPath> selected;

    int numberOfSectionsInCollectionView(CollectionView&) override { return static_cast<int>(itemsPerSection.size()); }
    // at() throws std::out_of_range for a section beyond itemsPerSection.
    int numberOfItemsInSection(CollectionView&, int section) override { return itemsPerSection.at(section); }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(
        CollectionView& view, const IndexPath& indexPath) override
    {
        asked.push_back(indexPath);
        return view.dequeueReusableCell("Item", indexPath);
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
        CollectionView& view, const std::string& kind, const IndexPath& indexPath) override
    {
        // Only section headers are supplied, and only while headers is set; any other kind, such
        // as a footer, gets no view.
        if (!headers || kind != CollectionView::ElementKindSectionHeader)
            return nullptr;
        return view.dequeueReusableSupplementaryView(kind, "Header", indexPath);
    }
    Size sizeForItemAtIndexPath(
        CollectionView& view, CollectionViewFlowLayout& layout, const IndexPath& indexPath) override
    {
        return size ? size(indexPath)
                    : CollectionViewDelegateFlowLayout::sizeForItemAtIndexPath(view, layout, indexPath);
    }
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) override
    {
        selected.push_back(indexPath);
    }
};

class CollectionViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->addSubview(collection);
        // The factory captures the fixture to count the cells it makes, so a test can bound how
        // many the view creates while reusing them.
        collection->registerCell("Item", [this] {
            ++made;
            return std::make_shared<CollectionViewCell>();
        });
        collection->registerSupplementaryView(CollectionView::ElementKindSectionHeader, "Header",
            [] { return std::make_shared<CollectionReusableView>(); });
        // The same Items object serves as both data source and delegate.
        collection->setDataSource(items);
        collection->setDelegate(items);
    }

    // Collects every item's frame section by section; the dereference assumes each item has a
    // frame once data is loaded.
    std::vector<Rect> itemFrames() const
    {
        std::vector<Rect> frames;
        for (int section = 0; section < collection->numberOfSections(); ++section) {
            for (int item = 0; item < collection->numberOfItemsInSection(section); ++item)
                frames.push_back(*collection->frameForItemAtIndexPath({ section, item }));
        }
        return frames;
    }

    // Declared first, so it is constructed before the window and views and destroyed after them.
    testsupport::TestHome home;
    std::shared_ptr<Window> window = make<Window>();
    std::shared_ptr<CollectionViewFlowLayout> layout = std::make_shared<CollectionViewFlowLayout>();
    std::shared_ptr<CollectionView> collection = make<CollectionView>(Rect(0, 0, 320, 480), layout);
    std::shared_ptr<Items> items = std::make_shared<Items>();
    int made { 0 };
};

TEST_F(CollectionViewTest, FlowLayoutWrapsLinesWithinInsets)
{
    struct Case {
        const char* name;
        CollectionViewScrollDirection direction;
        Size viewSize;
        Size itemSize;
        EdgeInsets inset;
        Size header;
        std::vector<int> items;
        std::vector<Rect> frames;
        Size contentSize;
    };
    // In the first case, three 100-point items take 300 of the 320 points and the spare 20 splits
    // into two 10-point gaps (x 0, 110, 220); the fourth item wraps to y 60 after a 10-point line
    // gap, giving a height of 110. In the inset case, the 40-point header plus the 10-point top
    // inset puts items at y 50, and the height of 260 is 40+10+90+10+90+20.
    const Case cases[] = {
        { "three fit exactly, a lone fourth starts its line", CollectionViewScrollDirection::Vertical, { 320, 480 },
            { 100, 50 }, {}, {}, { 4 },
            { { 0, 0, 100, 50 }, { 110, 0, 100, 50 }, { 220, 0, 100, 50 }, { 0, 60, 100, 50 } }, { 320, 110 } },
        { "two columns, the odd last goods under the first", CollectionViewScrollDirection::Vertical, { 375, 667 },
            { 180, 237.5 }, {}, {}, { 3 }, { { 0, 0, 180, 237.5 }, { 195, 0, 180, 237.5 }, { 0, 247.5, 180, 237.5 } },
            { 375, 485 } },
        { "one item a line: each centred", CollectionViewScrollDirection::Vertical, { 320, 480 }, { 200, 50 }, {}, {},
            { 2 }, { { 60, 0, 200, 50 }, { 60, 60, 200, 50 } }, { 320, 110 } },
        { "insets and header, spare room spread between items", CollectionViewScrollDirection::Vertical, { 320, 480 },
            { 90, 90 }, { 10, 10, 20, 10 }, { 0, 40 }, { 5 },
            { { 10, 50, 90, 90 }, { 115, 50, 90, 90 }, { 220, 50, 90, 90 }, { 10, 150, 90, 90 }, { 220, 150, 90, 90 } },
            { 320, 260 } },
        { "sections follow each other", CollectionViewScrollDirection::Vertical, { 320, 480 }, { 150, 40 },
            { 5, 0, 5, 0 }, {}, { 2, 1 }, { { 0, 5, 150, 40 }, { 170, 5, 150, 40 }, { 85, 55, 150, 40 } },
            { 320, 100 } },
        { "horizontal fills columns top to bottom, a lone third at the top", CollectionViewScrollDirection::Horizontal,
            { 300, 200 }, { 50, 90 }, {}, {}, { 3 }, { { 0, 0, 50, 90 }, { 0, 110, 50, 90 }, { 60, 0, 50, 90 } },
            { 110, 200 } },
    };
    // All cases share one collection view, so each case sets every layout property rather than
    // relying on the previous one.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        collection->setFrame({ 0, 0, c.viewSize.width, c.viewSize.height });
        layout->setScrollDirection(c.direction);
        layout->setItemSize(c.itemSize);
        layout->setSectionInset(c.inset);
        layout->setHeaderReferenceSize(c.header);
        items->itemsPerSection = c.items;
        collection->reloadData();
        EXPECT_EQ(itemFrames(), c.frames);
        EXPECT_EQ(collection->contentSize(), c.contentSize);
    }
}

TEST_F(CollectionViewTest, DelegateSizesMixOnALineAndItemsAreFoundByPoint)
{
    items->itemsPerSection = { 3 };
    items->size = [](const IndexPath& indexPath) {
        return indexPath.item() == 1 ? Size { 100, 80 } : Size { 100, 40 };
    };
    collection->reloadData();
    // Shorter items sit in the middle of their line's height.
    EXPECT_EQ(itemFrames(), (std::vector<Rect> { { 0, 20, 100, 40 }, { 110, 0, 100, 80 }, { 220, 20, 100, 40 } }));

    struct Case {
        Point point;
        std::optional<IndexPath> item;
    };
    // The edge cases: (105, 30) falls in the gap between x 100 and 110. (150, 80) lies on item 1's
    // bottom edge at y 80 and finds nothing, while (319, 59), just inside item 2's far corner,
    // does find it.
    const Case cases[] = {
        { { 50, 30 }, IndexPath { 0, 0 } },
        { { 50, 10 }, std::nullopt },
        { { 105, 30 }, std::nullopt },
        { { 150, 5 }, IndexPath { 0, 1 } },
        { { 319, 59 }, IndexPath { 0, 2 } },
        { { 150, 80 }, std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(collection->indexPathForItemAtPoint(c.point), c.item) << c.point.x << "," << c.point.y;
}

TEST_F(CollectionViewTest, OnlyItemsInViewHaveCellsAndCellsAreReused)
{
    // Enough items to scroll far beyond the first screen.
    items->itemsPerSection = { 1000 };
    layout->setItemSize({ 100, 100 });
    collection->reloadData();
    // Lines of three, 110 points apart: five lines meet the first 480 points.
    EXPECT_EQ(collection->visibleCells().size(), 15u);
    EXPECT_EQ(items->asked.size(), 15u);

    size_t most = 0;
    // A 73-point step does not divide the 110-point line pitch, so offsets land at varying
    // positions within a line; at most six lines, or 18 cells, can meet a 480-point window.
    for (double y = 0; y <= collection->maximumContentOffset().y; y += 73) {
        collection->setContentOffset({ 0, y });
        most = std::max(most, collection->visibleCells().size());
        for (auto& indexPath : collection->indexPathsForVisibleItems())
            ASSERT_TRUE(collection->frameForItemAtIndexPath(indexPath)->intersects(collection->bounds()));
    }
    EXPECT_LE(most, 18u);
    // A limit of 21 cells made means that cells leaving the view are reused for the ones entering
    // it, rather than a new cell being created per item.
    EXPECT_LE(made, 21);
    // Each of the 1000 items was asked for exactly once, so scrolling never requests a cell again
    // for an item that is still in view.
    std::set<IndexPath> distinct(items->asked.begin(), items->asked.end());
    EXPECT_EQ(distinct.size(), 1000u);
    EXPECT_EQ(distinct.size(), items->asked.size());
}

TEST_F(CollectionViewTest, TapSelectsTheItemUnderTheFinger)
{
    collection->reloadData();
    // Four 50-point items spread over 320 points: 0, 90, 180 and 270.
    tap(*window, { 200, 25 });
    tap(*window, { 70, 25 });
    EXPECT_EQ(items->selected, (std::vector<IndexPath> { { 0, 2 } }));
    EXPECT_TRUE(collection->cellForItemAtIndexPath({ 0, 2 })->isSelected());
    // The selected cell's content view is attached to the window.
    EXPECT_EQ(collection->cellForItemAtIndexPath({ 0, 2 })->contentView()->window(), window.get());
    EXPECT_EQ(collection->indexPathForSelectedItem(), (IndexPath { 0, 2 }));
}

// A pressed item is drawn grey (or shows its selected background) while the finger is on it, and only then.
TEST_F(CollectionViewTest, PressedItemIsGreyUntilTheFingerLiftsOrScrolls)
{
    // Draws the cell into a recording context and reports whether a rectangle covering the whole
    // cell, in the cell's own coordinates, was filled.
    auto greyOver = [](CollectionViewCell& cell) {
        scrolltest::RecordingContext context;
        cell.draw(context);
        auto full = Rect(0, 0, cell.frame().width(), cell.frame().height());
        return std::find(context.filledRects.begin(), context.filledRects.end(), full) != context.filledRects.end();
    };
    // Sixty items make the content taller than the view, so the later finger moves can scroll.
    items->itemsPerSection = { 60 };
    collection->reloadData();
    auto frame = collection->frameForItemAtIndexPath({ 0, 2 });
    ASSERT_TRUE(frame);
    Point onItem { frame->midX(), frame->midY() };
    auto cell = collection->cellForItemAtIndexPath({ 0, 2 });
    ASSERT_TRUE(cell);
    EXPECT_FALSE(greyOver(*cell));

    window->sendTouchBegan(scrolltest::touchAt(onItem));
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_TRUE(greyOver(*cell));
    window->sendTouchEnded(scrolltest::touchAt(onItem));
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_FALSE(greyOver(*cell)) << "lifted: the item is selected, not pressed";
    EXPECT_EQ(items->selected, (std::vector<IndexPath> { { 0, 2 } }));

    // With a selected background view, that view is the highlight instead of the grey.
    auto selectedBackground = make<View>();
    cell->setSelectedBackgroundView(selectedBackground);
    // Deselecting without animation hides the selected background, so the next press shows it only
    // as the highlight.
    collection->deselectItemAtIndexPath({ 0, 2 }, false);
    EXPECT_TRUE(selectedBackground->isHidden());
    window->sendTouchBegan(scrolltest::touchAt(onItem));
    EXPECT_FALSE(selectedBackground->isHidden());
    EXPECT_FALSE(greyOver(*cell));

    // The finger scrolls the collection instead: no longer pressed, nothing selected.
    for (int step = 1; step <= 4; ++step)
        window->sendTouchMoved(scrolltest::touchAt({ onItem.x, onItem.y - 20.0 * step }));
    // Four upward moves of 20 points each, 80 in all, scroll the content.
    EXPECT_GT(collection->contentOffset().y, 0);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(selectedBackground->isHidden());
    window->sendTouchEnded(scrolltest::touchAt({ onItem.x, onItem.y - 80 }));
    // The aborted press adds no second selection.
    EXPECT_EQ(items->selected.size(), 1u);
}

TEST_F(CollectionViewTest, HeadersComeFromTheirRegistrationAndUnknownIdentifiersThrow)
{
    items->headers = true;
    items->itemsPerSection = { 2, 2 };
    // The default 50-point items put section 0's two items on one line, so section 1's header
    // starts at 30 + 50 = 80 and spans the full 320 width.
    layout->setHeaderReferenceSize({ 0, 30 });
    collection->reloadData();
    auto header = collection->supplementaryViewForElementKind(CollectionView::ElementKindSectionHeader, 1);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->reuseIdentifier(), "Header");
    EXPECT_EQ(header->frame(), Rect(0, 80, 320, 30));

    // No cell is registered under "Nothing".
    EXPECT_THROW(collection->dequeueReusableCell("Nothing", { 0, 0 }), std::invalid_argument);
    // "Header" is registered only for the header kind, so a registration is matched by kind as
    // well as by identifier.
    EXPECT_THROW(
        collection->dequeueReusableSupplementaryView(CollectionView::ElementKindSectionFooter, "Header", { 0, 0 }),
        std::invalid_argument);
}

}
