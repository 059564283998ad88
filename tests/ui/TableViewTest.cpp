/*
 * Tests the table view against a scripted source and delegate. Rows answers row counts, heights,
 * header and index titles and edit rights from fields a test sets. It also records every row the
 * table asks for, selects, deselects or deletes. The fixture puts a 375 by 667 table into a window
 * and wires Rows in as both source and delegate, and each test calls reloadData itself. Touches go
 * through the window with the tap and drag helpers, so hit-testing, highlighting and scrolling run
 * as a finger would cause them.
 */
#include "platform/ui/TableView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewIndex.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/ui/ScrollTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace ui;
using scrolltest::drag;
using scrolltest::tap;

namespace {

// A cell that counts how often the table prepares it for reuse, so a test can tell a recycled cell
// from a new one.
class CountingCell : public TableViewCell {
public:
    explicit CountingCell(std::string identifier)
        : TableViewCell(TableViewCellStyle::Default, std::move(identifier))
    {
    }
    void prepareForReuse() override
    {
        // The base reset runs first, then the count goes up.
        TableViewCell::prepareForReuse();
        ++prepared;
    }
    int prepared { 0 };
};

// Rows of sections, with what the table asked and told.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // One entry per section giving its row count. The default is a single section of 20 rows.
    std::vector<int> rowsPerSection { 20 };
    // Used both to dequeue and to make cells. An empty identifier is tested to show cells are then
    // not reused.
    std::string identifier { "Row" };
    // When set, replaces the delegate's default row height.
    std::function<double(const IndexPath&)> height;
    std::vector<std::string> headerTitles;
    std::vector<std::string> indexTitles;
    // When unset, no row is editable.
    std::function<bool(const IndexPath&)> editable;
    std::string deleteTitle;
    // Runs before each cell is built, so a test can check which rows the table asks for.
    std::function<void(const IndexPath&)> onAsk;
    // Becomes the accessory view of row 3 only.
    std::shared_ptr<Button> accessoryButton;

    // Every index path passed to cellForRowAtIndexPath, in order, repeats included.
    std::vector<IndexPath> asked;
    std::vector<IndexPath> selected;
    std::vector<IndexPath> deselected;
    std::vector<IndexPath> committed;
    std::vector<std::string> indexTitlesTapped;
    // Counts cells created because dequeue returned none.
    int made { 0 };

    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(rowsPerSection.size()); }
    // at() throws for a section beyond rowsPerSection.
    int numberOfRowsInSection(TableView&, int section) override { return rowsPerSection.at(section); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        asked.push_back(indexPath);
        if (onAsk)
            onAsk(indexPath);
        // Takes a queued cell of this identifier if there is one. Otherwise it makes a new cell
        // and counts it.
        auto cell = table.dequeueReusableCellWithIdentifier(identifier);
        if (!cell) {
            cell = std::make_shared<CountingCell>(identifier);
            ++made;
        }
        // Labels the cell section.row; for example, row 7 of section 0 reads "0.7". A reused cell
        // is relabelled each time.
        cell->textLabel()->setText(std::to_string(indexPath.section) + "." + std::to_string(indexPath.row));
        if (accessoryButton && indexPath.row == 3)
            cell->setAccessoryView(accessoryButton);
        return cell;
    }
    std::string titleForHeaderInSection(TableView&, int section) override
    {
        // Sections past the end of headerTitles get an empty title.
        return section < static_cast<int>(headerTitles.size()) ? headerTitles[section] : "";
    }
    std::vector<std::string> sectionIndexTitlesForTableView(TableView&) override { return indexTitles; }
    // Records each title the index strip reports and maps it to the section at the same position.
    int sectionForSectionIndexTitle(TableView&, const std::string& title, int index) override
    {
        indexTitlesTapped.push_back(title);
        return index;
    }
    bool canEditRowAtIndexPath(TableView&, const IndexPath& indexPath) override
    {
        // A row is editable only if the callback is set and returns true.
        return editable && editable(indexPath);
    }
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle style, const IndexPath& indexPath) override
    {
        ASSERT_EQ(style, TableViewCellEditingStyle::Delete);
        committed.push_back(indexPath);
        // The count drops before the table is told to delete, so the table's recount agrees with
        // it: 10 rows become 9.
        --rowsPerSection.at(indexPath.section);
        table.deleteRowsAtIndexPaths({ indexPath });
    }

    double heightForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        // Without a callback the delegate's default applies, which the tests' numbers show to be
        // 44 points: 10000 rows give 440000.
        return height ? height(indexPath) : TableViewDelegate::heightForRowAtIndexPath(table, indexPath);
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override { selected.push_back(indexPath); }
    void didDeselectRowAtIndexPath(TableView&, const IndexPath& indexPath) override { deselected.push_back(indexPath); }
    std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        // An empty deleteTitle keeps the default confirmation title.
        return deleteTitle.empty()
            ? TableViewDelegate::titleForDeleteConfirmationButtonForRowAtIndexPath(table, indexPath)
            : deleteTitle;
    }
};

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->addSubview(table);
        table->setDataSource(rows);
        table->setDelegate(rows);
    }

    // Counts only the subviews that are cells, leaving out headers, strips and other views, so the
    // result can be compared with visibleCells().
    size_t cellSubviews() const
    {
        size_t count = 0;
        for (auto& view : table->subviews())
            count += dynamic_cast<TableViewCell*>(view.get()) != nullptr;
        return count;
    }

    // Gives the middle of a row of section 0 in window coordinates, the space that tap and drag
    // take.
    Point centreOfRow(int row) const
    {
        Rect rect = table->rectForRowAtIndexPath({ 0, row });
        return table->convertPointToView({ rect.midX(), rect.midY() }, nullptr);
    }

    testsupport::TestHome home;
    std::shared_ptr<Window> window = make<Window>();
    // This frame fixes how many 44-point rows fit: 667 / 44 is about 15.2, so rows 0 to 15 are in
    // view at offset 0.
    std::shared_ptr<TableView> table = make<TableView>(Rect(0, 0, 375, 667));
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(TableViewTest, TenThousandRowsKeepAFewCellsAndAskOnlyForRowsInView)
{
    rows->rowsPerSection = { 10000 };
    // Fails the test if the table ever asks for a row outside its visible bounds.
    rows->onAsk = [this](const IndexPath& indexPath) {
        EXPECT_TRUE(table->rectForRowAtIndexPath(indexPath).intersects(table->bounds())) << indexPath.row;
    };
    table->reloadData();
    EXPECT_EQ(table->contentSize().height, 440000);
    // Only the 16 rows that touch the first 667 points are built.
    EXPECT_EQ(rows->asked.size(), 16u);

    size_t mostCells = 0;
    double end = table->maximumContentOffset().y;
    // A 97-point step is not a multiple of 44, so offsets land at varying places inside rows. At
    // each offset the cell subviews must equal the visible cells.
    for (double y = 0; y <= end; y += 97) {
        table->setContentOffset({ 0, y });
        mostCells = std::max(mostCells, cellSubviews());
        ASSERT_EQ(cellSubviews(), table->visibleCells().size());
    }
    table->scrollToRowAtIndexPath({ 0, 9999 }, TableViewScrollPosition::Bottom, false);
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), (IndexPath { 0, 9999 }));
    // At most 17 cells show at once, one partly cut off at each edge, and no more than 18 are made
    // in all.
    EXPECT_LE(mostCells, 17u);
    EXPECT_LE(rows->made, 18);
    // Scrolling one way asks for each row once.
    std::set<IndexPath> distinct(rows->asked.begin(), rows->asked.end());
    EXPECT_EQ(distinct.size(), rows->asked.size());
    // Each of the 10000 rows is asked for exactly once.
    EXPECT_EQ(distinct.size(), 10000u);
}

TEST_F(TableViewTest, VariableHeightsPlaceRowsUnderHeaders)
{
    rows->rowsPerSection = { 3, 2 };
    rows->headerTitles = { "A", "B" };
    rows->height = [](const IndexPath& indexPath) {
        // Section 0 rows are 20, 30 and 40 high, and section 1 rows are 50 and 60.
        return indexPath.section == 0 ? 20.0 + 10 * indexPath.row : 50.0 + 10 * indexPath.row;
    };
    table->setTableHeaderView(make<View>(Rect(0, 0, 375, 50)));
    table->reloadData();

    // Header view 0-50; header A 50-78, rows 78, 98, 128; header B 168-196, rows 196, 246; end 306.
    EXPECT_EQ(table->contentSize().height, 306);
    EXPECT_EQ(table->rectForRowAtIndexPath({ 1, 1 }), Rect(0, 246, 375, 60));
    EXPECT_EQ(table->rectForHeaderInSection(1), Rect(0, 168, 375, 28));
    struct Case {
        double y;
        std::optional<IndexPath> row;
    };
    // Points in the table header (10), in a section header (60 and 170), past the end (306) or
    // above the start (-5) hit no row. 97.9 is still row 0, which ends at 98.
    const Case cases[] = {
        { 10, std::nullopt },
        { 60, std::nullopt },
        { 78, IndexPath { 0, 0 } },
        { 97.9, IndexPath { 0, 0 } },
        { 98, IndexPath { 0, 1 } },
        { 167, IndexPath { 0, 2 } },
        { 170, std::nullopt },
        { 200, IndexPath { 1, 0 } },
        { 305, IndexPath { 1, 1 } },
        { 306, std::nullopt },
        { -5, std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(table->indexPathForRowAtPoint({ 100, c.y }), c.row) << c.y;
    // Header B's view is placed at the frame that rectForHeaderInSection gives.
    ASSERT_TRUE(table->headerViewForSection(1));
    EXPECT_EQ(table->headerViewForSection(1)->frame(), Rect(0, 168, 375, 28));
}

TEST_F(TableViewTest, ReloadWithFewerRowsPullsTheOffsetBack)
{
    rows->rowsPerSection = { 100 };
    table->reloadData();
    // Scrolling to the end of 100 rows leaves a large offset. Shrinking to 5 rows must then clamp
    // the offset back to 0, show all five and leave no stale cells.
    table->scrollToRowAtIndexPath({ 0, 99 }, TableViewScrollPosition::Bottom, false);
    rows->rowsPerSection = { 5 };
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 5u);
    EXPECT_EQ(cellSubviews(), 5u);
}

TEST_F(TableViewTest, CellsLeavingTheViewAreReusedByIdentifier)
{
    struct Case {
        std::string identifier;
        int made;
    };
    // With a named identifier the 16 cells that scroll out serve the 16 rows that scroll in. With
    // an empty one no cell is kept, so 16 more are made.
    for (auto& c : { Case { "Row", 16 }, Case { "", 32 } }) {
        SCOPED_TRACE(c.identifier);
        // A fresh Rows for each case, so that made and asked start at zero.
        rows = std::make_shared<Rows>();
        rows->rowsPerSection = { 100 };
        rows->identifier = c.identifier;
        // Undoes the previous case's offset before loading.
        table->setContentOffset({ 0, 0 });
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->reloadData();
        auto first = std::dynamic_pointer_cast<CountingCell>(table->cellForRowAtIndexPath({ 0, 0 }));
        ASSERT_TRUE(first);

        // 44 * 16 = 704 moves exactly 16 rows down, so row 0 leaves the view.
        table->setContentOffset({ 0, 44 * 16 });
        EXPECT_FALSE(table->cellForRowAtIndexPath({ 0, 0 }));
        EXPECT_EQ(rows->made, c.made);
        auto visible = table->visibleCells();
        bool reused = std::find(visible.begin(), visible.end(), first) != visible.end();
        EXPECT_EQ(reused, !c.identifier.empty());
        // prepareForReuse runs once on the recycled cell and never on a dropped one.
        EXPECT_EQ(first->prepared, reused ? 1 : 0);
    }
}

TEST_F(TableViewTest, TapSelectsTheRowButAButtonOrADragDoesNot)
{
    int buttonTaps = 0;
    rows->accessoryButton = Button::make(Rect(0, 0, 60, 30));
    rows->accessoryButton->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++buttonTaps; });
    table->reloadData();

    // Begin and end are sent apart, so the highlight can be seen while the finger is down, before
    // the lift selects.
    window->sendTouchBegan(scrolltest::touchAt(centreOfRow(3)));
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 3 })->isHighlighted());
    window->sendTouchEnded(scrolltest::touchAt(centreOfRow(3)));
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 3 })->isSelected());
    // Selecting row 5 first deselects row 3, so row 3 is recorded in both lists.
    tap(*window, centreOfRow(5));
    EXPECT_EQ(rows->selected, (std::vector<IndexPath> { { 0, 3 }, { 0, 5 } }));
    EXPECT_EQ(rows->deselected, (std::vector<IndexPath> { { 0, 3 } }));
    EXPECT_FALSE(table->cellForRowAtIndexPath({ 0, 3 })->isSelected());

    // The centre of the 60 by 30 button in window coordinates. The tap goes to the button and
    // selects no row.
    Point onButton = rows->accessoryButton->convertPointToView({ 30, 15 }, nullptr);
    tap(*window, onButton);
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(rows->selected.size(), 2u);

    table->deselectRowAtIndexPath({ 0, 5 }, true);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(table->cellForRowAtIndexPath({ 0, 5 })->isSelected());

    // A 100-point upward drag scrolls by 100, does not select row 7 and leaves no cell
    // highlighted.
    drag(*window, centreOfRow(7), { centreOfRow(7).x, centreOfRow(7).y - 100 });
    EXPECT_EQ(rows->selected.size(), 2u);
    EXPECT_EQ(table->contentOffset().y, 100);
    for (auto& cell : table->visibleCells())
        EXPECT_FALSE(cell->isHighlighted());
}

// A pressed row is drawn grey while the finger is on it, and only then.
TEST_F(TableViewTest, PressedRowIsGreyUntilTheFingerLiftsOrScrolls)
{
    // Draws the cell into a recording context and reports whether a rectangle covering the whole
    // cell was filled, which is how the pressed grey shows.
    auto greyOver = [](TableViewCell& cell) {
        scrolltest::RecordingContext context;
        cell.draw(context);
        auto full = Rect(0, 0, cell.frame().width(), cell.frame().height());
        return std::find(context.filledRects.begin(), context.filledRects.end(), full) != context.filledRects.end();
    };
    struct Case {
        const char* name;
        TableViewCellSelectionStyle style;
        bool scrolls;
        bool greyWhilePressed;
    };
    const Case cases[] = {
        { "lifted on the row", TableViewCellSelectionStyle::Default, false, true },
        { "scrolled away", TableViewCellSelectionStyle::Default, true, true },
        { "a row that asks for no highlight", TableViewCellSelectionStyle::None, false, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reloads and returns to the top, then sets its style on whatever cell is now in
        // row 2.
        table->reloadData();
        table->setContentOffset({ 0, 0 });
        auto cell = table->cellForRowAtIndexPath({ 0, 2 });
        ASSERT_TRUE(cell);
        cell->setSelectionStyle(c.style);
        EXPECT_FALSE(greyOver(*cell));

        window->sendTouchBegan(scrolltest::touchAt(centreOfRow(2)));
        EXPECT_TRUE(cell->isHighlighted());
        EXPECT_EQ(greyOver(*cell), c.greyWhilePressed);
        if (c.scrolls) {
            // The final false keeps the finger down after the move; the end touch is sent
            // separately below.
            drag(*window, centreOfRow(2), { centreOfRow(2).x, centreOfRow(2).y - 60 }, false);
            EXPECT_GT(table->contentOffset().y, 0);
            EXPECT_FALSE(cell->isHighlighted()) << "cleared as soon as the table scrolls, finger still down";
            EXPECT_FALSE(greyOver(*cell));
            window->sendTouchEnded(scrolltest::touchAt({ centreOfRow(2).x, centreOfRow(2).y - 60 }));
            EXPECT_FALSE(cell->isSelected());
            continue;
        }
        window->sendTouchEnded(scrolltest::touchAt(centreOfRow(2)));
        EXPECT_FALSE(cell->isHighlighted());
        // Lifting selects the row, so it is deselected here before the colour is checked.
        table->deselectRowAtIndexPath({ 0, 2 }, false);
        EXPECT_FALSE(greyOver(*cell)) << "released and deselected: white again";
    }
}

TEST_F(TableViewTest, PartsACellSetsInItsConstructorJoinItInOrder)
{
    // Background, accessory and a content subview are all set in the constructor, before the cell
    // belongs to any table.
    struct BuiltCell : TableViewCell {
        BuiltCell()
            : TableViewCell(TableViewCellStyle::Value1, "Built")
        {
            setBackgroundView(make<View>());
            setAccessoryView(button);
            contentView()->addSubview(make<View>(Rect(0, 0, 10, 10)));
        }
        std::shared_ptr<Button> button = Button::make(Rect(0, 0, 40, 20));
    };
    struct OneCell : TableViewDataSource {
        std::shared_ptr<BuiltCell> cell = std::make_shared<BuiltCell>();
        int numberOfRowsInSection(TableView&, int) override { return 1; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override { return cell; }
    };
    auto source = std::make_shared<OneCell>();
    table->setDataSource(source);
    table->reloadData();

    auto& cell = *source->cell;
    // The table orders them as background, content, accessory, whatever order the constructor set
    // them in.
    ASSERT_EQ(cell.subviews().size(), 3u);
    EXPECT_EQ(cell.subviews()[0], cell.backgroundView());
    EXPECT_EQ(cell.subviews()[1], cell.contentView());
    EXPECT_EQ(cell.subviews()[2], cell.accessoryView());
    // A view added in the constructor reaches the window once the cell is placed.
    EXPECT_EQ(cell.contentView()->subviews()[0]->window(), window.get());
    int taps = 0;
    cell.button->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
    tap(*window, cell.button->convertPointToView({ 20, 10 }, nullptr));
    EXPECT_EQ(taps, 1);
    // The 40 by 20 button starts at x 320, which leaves 15 points to the right edge, and y 12
    // centres 20 points in the 44-point row.
    EXPECT_EQ(cell.button->convertPointToView({}, nullptr), (Point { 320, 12 }));
}

TEST_F(TableViewTest, SwipeOnAnEditableRowOffersDeleteAndCommitsThatRow)
{
    rows->rowsPerSection = { 10 };
    // Odd rows are editable.
    rows->editable = [](const IndexPath& indexPath) { return indexPath.row % 2 == 1; };
    table->reloadData();
    // A 120-point drag to the left across the middle of the row.
    auto swipe = [&](int row) { drag(*window, centreOfRow(row), { centreOfRow(row).x - 120, centreOfRow(row).y }); };

    // Row 2 is even, so neither a swipe nor a direct beginSwipeToDelete opens it.
    swipe(2);
    EXPECT_FALSE(table->swipedRow());
    EXPECT_FALSE(table->beginSwipeToDelete({ 0, 2 }));

    swipe(3);
    auto button = table->deleteButtonForRow({ 0, 3 });
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title(Normal), "删除");
    // The content slides left by exactly the delete button's width. The swipe neither scrolls the
    // table nor selects the row.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 3 })->contentView()->frame().x(), -button->frame().width());
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(rows->selected.empty());

    // Tapping the button commits row 3 through Rows, which drops the count to 9 and closes the
    // swipe.
    tap(*window, button->convertPointToView({ button->bounds().midX(), button->bounds().midY() }, nullptr));
    EXPECT_EQ(rows->committed, (std::vector<IndexPath> { { 0, 3 } }));
    EXPECT_EQ(table->numberOfRowsInSection(0), 9);
    EXPECT_FALSE(table->swipedRow());

    // Another touch on the table only puts the swiped row back.
    rows->deleteTitle = "移除";
    // Opened in code this time, with the title taken from the delegate's deleteTitle.
    ASSERT_TRUE(table->beginSwipeToDelete({ 0, 1 }));
    EXPECT_EQ(table->deleteButtonForRow({ 0, 1 })->title(Normal), "移除");
    tap(*window, centreOfRow(5));
    EXPECT_FALSE(table->swipedRow());
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 })->contentView()->frame().x(), 0);
    EXPECT_EQ(rows->committed.size(), 1u);
    EXPECT_TRUE(rows->selected.empty());
}

TEST_F(TableViewTest, SectionIndexTitleScrollsToItsSection)
{
    rows->rowsPerSection = { 20, 20, 20, 20, 20 };
    rows->headerTitles = { "A", "B", "C", "D", "E" };
    rows->indexTitles = rows->headerTitles;
    table->reloadData();
    auto strip = table->sectionIndexView();
    ASSERT_TRUE(strip);
    // The index strip is a 16-point column at the right edge: 375 - 16 = 359.
    EXPECT_EQ(strip->frame(), Rect(359, 0, 16, 667));

    // Five 16-point titles centred in 667 points start at 293.5.
    tap(*window, { 367, 293.5 + 2 * 16 + 8 });
    // The tap at 293.5 + 2 * 16 + 8 = 333.5 hits the middle of the third title, so C is reported
    // and the table scrolls to the top of section 2.
    EXPECT_EQ(rows->indexTitlesTapped, (std::vector<std::string> { "C" }));
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(2).y());
    // The strip keeps its place on screen: its y follows the content offset.
    EXPECT_EQ(strip->frame().y(), table->contentOffset().y);

    // Sliding along the strip goes through the titles and never drags the table.
    rows->indexTitlesTapped.clear();
    // The finger moves from y 300 to 360, across all five titles (293.5 to 373.5), so each is
    // reported once in order, ending at section 4.
    drag(*window, { 367, 300 }, { 367, 360 });
    EXPECT_EQ(rows->indexTitlesTapped, (std::vector<std::string> { "A", "B", "C", "D", "E" }));
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(4).y());

    scrolltest::RecordingContext context;
    strip->draw(context);
    // The strip draws one text per title.
    ASSERT_EQ(context.texts.size(), 5u);
    EXPECT_EQ(context.texts[4].text, "E");
}

TEST_F(TableViewTest, CellsDrawTheTableSeparatorBelowTheirContent)
{
    table->reloadData();
    auto cell = table->cellForRowAtIndexPath({ 0, 0 });
    // The content view is half a point shorter than the 44-point row, leaving a strip for the
    // separator.
    EXPECT_EQ(cell->contentView()->frame().height(), 43.5);
    struct Case {
        TableViewCellSeparatorStyle style;
        std::optional<EdgeInsets> cellInset;
        std::vector<std::pair<Point, Point>> lines;
    };
    // The default inset starts the line at x 15, and a zero cell inset starts it at 0. y 43.75 is
    // the middle of the half-point strip below the content.
    const Case cases[] = {
        { TableViewCellSeparatorStyle::SingleLine, std::nullopt, { { { 15, 43.75 }, { 375, 43.75 } } } },
        { TableViewCellSeparatorStyle::SingleLine, EdgeInsets {}, { { { 0, 43.75 }, { 375, 43.75 } } } },
        { TableViewCellSeparatorStyle::None, std::nullopt, {} },
    };
    for (auto& c : cases) {
        // All cases share one cell, so the zero inset from the second case is still set in the
        // third, where the None style draws nothing.
        table->setSeparatorStyle(c.style);
        if (c.cellInset)
            cell->setSeparatorInset(*c.cellInset);
        scrolltest::RecordingContext context;
        cell->draw(context);
        std::vector<std::pair<Point, Point>> lines;
        for (auto& line : context.lines)
            lines.emplace_back(line.from, line.to);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(TableViewTest, PullPastTheThresholdRefreshesOnceUntilEnded)
{
    auto header = make<RefreshControl>();
    int refreshes = 0;
    header->onRefresh = [&] { ++refreshes; };
    table->setRefreshHeader(header);
    table->reloadData();

    struct Case {
        double pull;
        const char* textWhilePulling;
        bool refreshes;
    };
    // Pulls of up to 60 points keep the pull text and do not refresh. Past 60 the text changes,
    // and the release refreshes with the header held open: inset 60, offset -60.
    const Case cases[] = {
        { 50, "下拉刷新", false },
        { 60, "下拉刷新", false },
        { 61, "松开立即刷新", true },
        { 150, "松开立即刷新", true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.pull);
        refreshes = 0;
        // false keeps the finger down, so the text during the pull can be read before the release.
        drag(*window, { 187, 200 }, { 187, 200 + c.pull }, false);
        EXPECT_EQ(header->stateText(), c.textWhilePulling);
        window->sendTouchEnded(scrolltest::touchAt({ 187, 200 + c.pull }));
        View::finishAllAnimations();
        EXPECT_EQ(refreshes, c.refreshes ? 1 : 0);
        EXPECT_EQ(header->isRefreshing(), c.refreshes);
        EXPECT_EQ(table->contentOffset().y, c.refreshes ? -60 : 0);
        if (!c.refreshes)
            continue;
        EXPECT_EQ(header->stateText(), "正在刷新...");
        EXPECT_EQ(table->contentInset().top, 60);

        // While refreshing, another long pull and a beginRefreshing call do not fire onRefresh
        // again.
        drag(*window, { 187, 200 }, { 187, 350 });
        header->beginRefreshing();
        View::finishAllAnimations();
        EXPECT_EQ(refreshes, 1);

        // Ending the refresh puts the inset, the offset and the text back.
        header->endRefreshing();
        View::finishAllAnimations();
        EXPECT_EQ(table->contentInset().top, 0);
        EXPECT_EQ(table->contentOffset().y, 0);
        EXPECT_EQ(header->stateText(), "下拉刷新");
    }
}

TEST_F(TableViewTest, LoadMoreFiresAtTheBottomUntilThereIsNoMore)
{
    rows->rowsPerSection = { 30 };
    auto footer = make<LoadMoreFooter>();
    int loads = 0;
    footer->onLoadMore = [&] { ++loads; };
    table->setLoadMoreFooter(footer);
    table->reloadData();
    // The footer sits right under 30 rows of 44 points, which end at 1320.
    EXPECT_EQ(footer->frame().y(), 1320);
    EXPECT_EQ(footer->stateText(), "上拉加载更多");
    // 1320 points of rows and the 44-point footer end at 697.
    EXPECT_EQ(table->maximumContentOffset().y, 697);

    // Reaching 697 fires one load. Going to 690 and back while loading does not fire again, and 0
    // returns to the top.
    auto scrollDownAndUp = [&] {
        for (double y : { 600.0, 697.0, 690.0, 697.0, 0.0 })
            table->setContentOffset({ 0, y });
    };
    scrollDownAndUp();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->stateText(), "正在加载...");
    // endLoading re-arms the footer, so the next trip to the bottom loads again.
    footer->endLoading();
    scrollDownAndUp();
    EXPECT_EQ(loads, 2);

    // With no more data, reaching the bottom fires nothing until the flag is cleared.
    footer->setNoMoreData(true);
    EXPECT_EQ(footer->stateText(), "没有更多数据了");
    scrollDownAndUp();
    EXPECT_EQ(loads, 2);
    footer->setNoMoreData(false);
    scrollDownAndUp();
    EXPECT_EQ(loads, 3);
    footer->endLoading();

    // Rows that don't fill the view load more on a drag upwards, not by reloading.
    rows->rowsPerSection = { 3 };
    table->reloadData();
    // Three rows end at 132, well above the bottom of the 667-point view.
    EXPECT_EQ(footer->frame().y(), 132);
    // A downward drag does not load.
    drag(*window, { 187, 400 }, { 187, 500 });
    View::finishAllAnimations();
    EXPECT_EQ(loads, 3);
    drag(*window, { 187, 400 }, { 187, 300 });
    View::finishAllAnimations();
    EXPECT_EQ(loads, 4);
}

}

namespace {

// A failed load is said where the items would be, or in the footer below the items already shown, and loads
// again only when the resident asks; "没有更多数据了" is never what a failure shows.
TEST_F(TableViewTest, AFailedLoadSaysSoAndLoadsAgainWhenAsked)
{
    auto footer = make<LoadMoreFooter>();
    int loads = 0;
    int retries = 0;
    footer->onLoadMore = [&] { ++loads; };
    table->setLoadMoreFooter(footer);
    // The failure message; the footer shows it followed by a retry suffix.
    const std::string failure = "无法连接到网络，请检查网络后重试";

    struct Case {
        int rows;
        bool viewShown; // the failure view stands in the items' place
    };
    // With no rows, the failure view takes the list's place and the footer hides. With 30 rows the
    // view stays hidden and only the footer carries the message.
    for (auto c : { Case { 0, true }, Case { 30, false } }) {
        SCOPED_TRACE(c.rows);
        retries = 0;
        rows->rowsPerSection = { c.rows };
        table->reloadData();
        table->showLoadFailure(failure, [&] { ++retries; });
        window->layoutIfNeeded();
        auto view = table->loadFailureView();
        ASSERT_TRUE(view);
        EXPECT_EQ(!view->isHidden(), c.viewShown);
        EXPECT_EQ(footer->isHidden(), c.viewShown);
        EXPECT_EQ(view->text(), failure);
        EXPECT_EQ(footer->stateText(), failure + "，点击重新加载");
        EXPECT_NE(footer->stateText(), "没有更多数据了");

        // Scrolling to the end does not load again by itself.
        for (double y : { 0.0, table->maximumContentOffset().y, 0.0 })
            table->setContentOffset({ 0, y });
        // Reaching the end while a failure shows neither loads nor retries.
        EXPECT_EQ(loads, 0);
        EXPECT_EQ(retries, 0);

        // The retry comes from the view's button when the view shows. Otherwise it comes from a
        // tap on the footer after scrolling to the bottom, at 187, 22, the middle of the 44-point
        // footer.
        if (c.viewShown) {
            auto button = view->retryButton();
            auto centre = button->convertPointToView({ button->bounds().width() / 2, button->bounds().height() / 2 }, nullptr);
            tap(*window, centre);
        } else {
            table->setContentOffset({ 0, table->maximumContentOffset().y });
            auto centre = footer->convertPointToView({ 187, 22 }, nullptr);
            tap(*window, centre);
        }
        // The retry callback runs once and the failure is cleared, so the footer shows again
        // without the failure text.
        EXPECT_EQ(retries, 1);
        EXPECT_FALSE(table->showsLoadFailure());
        EXPECT_TRUE(view->isHidden());
        EXPECT_FALSE(footer->isHidden());
        EXPECT_NE(footer->stateText(), failure + "，点击重新加载");
        // Ends loading and returns to the top, so the next case starts from the same state.
        footer->endLoading();
        table->setContentOffset({ 0, 0 });
    }

    // Content that comes takes the failure away; an empty list then is only empty.
    rows->rowsPerSection = { 0 };
    table->reloadData();
    table->showLoadFailure(failure, [] {});
    // Hiding the failure leaves an empty list with the view hidden and the footer's normal text.
    table->hideLoadFailure();
    window->layoutIfNeeded();
    EXPECT_TRUE(table->loadFailureView()->isHidden());
    EXPECT_EQ(footer->stateText(), "上拉加载更多");
}

}
