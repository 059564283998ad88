#pragma once

#include "platform/ui/CellPress.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusePool.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/VisibleCells.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Button;
class TableView;
class TableViewIndex;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
    virtual std::string titleForHeaderInSection(TableView&, int section) { return {}; }
    virtual std::string titleForFooterInSection(TableView&, int section) { return {}; }
    // Titles of the index strip on the right; none shows no strip.
    virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView&) { return {}; }
    virtual int sectionForSectionIndexTitle(TableView&, const std::string& title, int index) { return index; }
    // Rows are not editable unless the data source says so: only they offer swipe-to-delete.
    virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return false; }
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) { }
};

class TableViewDelegate : public virtual ScrollViewDelegate {
public:
    // Heights below zero (AutomaticDimension) leave the choice to the table.
    virtual double heightForRowAtIndexPath(TableView&, const IndexPath&);
    virtual double heightForHeaderInSection(TableView&, int section);
    virtual double heightForFooterInSection(TableView&, int section);
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int section) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int section) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) { }
    virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) { }
    virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) { }
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&)
    {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const IndexPath&)
    {
        return "删除";
    }
};

// Rows in sections, laid out from their heights. Only the rows in view have cells: a cell that scrolls out
// goes to a reuse pool by its reuse identifier, from which dequeueReusableCellWithIdentifier hands it out
// again, so memory stays the same with any number of rows. Row positions come from prefix sums of the
// heights, asked of the delegate for every row at reloadData; the data source is asked for cells only of
// rows that come into view. The row edits (delete, insert, reload) reload the whole table.
//
// A tap on a row highlights it and selects it. A left swipe on a row the data source lets edit shows a red
// delete button at its right edge (the same as beginSwipeToDelete); tapping the button hides it and calls
// commitEditingStyle; any other touch on the table hides it.
class TableView : public ScrollView {
public:
    static constexpr double AutomaticDimension = -1;

    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    const char* className() const override { return "TableView"; }
    TableViewStyle style() const { return m_style; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    std::shared_ptr<TableViewDelegate> delegate() const { return m_tableDelegate.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    // AutomaticDimension unless set: then a titled section gets a 28-point header, a grouped table 10-point
    // headers and footers, and a plain one none.
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height);

    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    Color separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const Color& color);
    EdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const EdgeInsets& inset);

    std::shared_ptr<View> tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<View> view);

    // Cell reuse. A registered factory makes a cell when the pool has none of that identifier.
    void registerCell(const std::string& identifier, std::function<std::shared_ptr<TableViewCell>()> factory);
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    // Asks the data source and delegate again; drops the selection.
    void reloadData();
    void beginUpdates() { }
    void endUpdates();
    void insertRowsAtIndexPaths(
        const std::vector<IndexPath>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void deleteRowsAtIndexPaths(
        const std::vector<IndexPath>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void reloadRowsAtIndexPaths(
        const std::vector<IndexPath>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void reloadSections(const std::vector<int>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void insertSections(const std::vector<int>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void deleteSections(const std::vector<int>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);

    int numberOfSections() const { return static_cast<int>(m_sections.size()); }
    int numberOfRowsInSection(int section) const;

    // Geometry, in the table's content coordinates.
    Rect rectForSection(int section) const;
    Rect rectForHeaderInSection(int section) const;
    Rect rectForFooterInSection(int section) const;
    Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // Visible rows only.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::shared_ptr<View> headerViewForSection(int section) const;
    std::shared_ptr<View> footerViewForSection(int section) const;

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selectedRow; }
    // Selection by code: the delegate hears nothing of it.
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // Swipe-to-delete. Returns false for a row the data source doesn't let edit.
    bool beginSwipeToDelete(const IndexPath& indexPath);
    void endSwipeToDelete();
    std::optional<IndexPath> swipedRow() const { return m_swipedRow; }
    std::shared_ptr<Button> deleteButtonForRow(const IndexPath& indexPath) const;

    // The index strip: what a tap on title number index does (the strip calls it).
    std::vector<std::string> sectionIndexTitles() const { return m_indexTitles; }
    void selectSectionIndexTitle(int index);
    std::shared_ptr<TableViewIndex> sectionIndexView() const { return m_indexView; }
    Color sectionIndexColor() const { return m_sectionIndexColor; }
    void setSectionIndexColor(const Color& color);

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;

protected:
    bool claimsDrag(Point translation, View* touched) override;
    bool allowsDragFrom(const View* touched) const override;
    bool willScrollForDrag(Point translation, View* touched) override;
    void didScroll() override;
    void touchesBegan(const Touch&) override;
    bool showsNoItems() const override;

private:
    friend class TableViewCell;

    struct SectionGeometry {
        double top { 0 }; // from the end of the table header view
        double headerHeight { 0 };
        double footerHeight { 0 };
        std::vector<double> rowOffsets { 0 }; // prefix sums of the row heights, from the end of the header
        int rows() const { return static_cast<int>(rowOffsets.size()) - 1; }
        double rowsHeight() const { return rowOffsets.back(); }
        double height() const { return headerHeight + rowsHeight() + footerHeight; }
    };

    void reload(bool keepSelection);
    void computeGeometry();
    void updateContentSize();
    void layoutTableHeaderAndFooter();
    void layoutVisibleRows();
    void layoutSectionViews(const Rect& visible);
    void recycleCell(const std::shared_ptr<TableViewCell>& cell);
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& indexPath, const Rect& rect);
    void configureCell(TableViewCell& cell, const IndexPath& indexPath);
    std::shared_ptr<View> makeSectionView(int section, bool header);
    void insertBelowOverlays(const std::shared_ptr<View>& view, bool atBottom);
    void layoutIndexView();
    bool isValid(const IndexPath& indexPath) const;
    double sectionsTop() const;
    double resolvedHeaderHeight(int section, TableViewDataSource*, TableViewDelegate*);
    double resolvedFooterHeight(int section, TableViewDataSource*, TableViewDelegate*);
    std::optional<IndexPath> rowOfTouchedView(const View* touched) const;
    bool canSwipeToDelete(const IndexPath& indexPath);
    void commitDelete(const IndexPath& indexPath);

    void cellTouchBegan(TableViewCell& cell);
    void cellTouchMoved(TableViewCell& cell, bool inside);
    void cellTouchEnded(TableViewCell& cell, bool inside);
    void cellTouchCancelled(TableViewCell& cell);
    void selectRowByTouch(const IndexPath& indexPath);

    TableViewStyle m_style { TableViewStyle::Plain };
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_tableDelegate;
    double m_rowHeight { 44 };
    double m_sectionHeaderHeight { AutomaticDimension };
    double m_sectionFooterHeight { AutomaticDimension };
    TableViewCellSeparatorStyle m_separatorStyle { TableViewCellSeparatorStyle::SingleLine };
    Color m_separatorColor { Color::rgb255(200, 199, 204) };
    EdgeInsets m_separatorInset { 0, 15, 0, 0 };
    Color m_sectionIndexColor { Color::tint() };

    std::shared_ptr<View> m_tableHeaderView;
    std::shared_ptr<View> m_tableFooterView;
    std::vector<SectionGeometry> m_sections;
    double m_sectionsHeight { 0 };
    bool m_hasLoaded { false };
    bool m_tiling { false };
    bool m_reloadPending { false };

    VisibleCells<TableViewCell> m_visibleCells;
    std::map<int, std::shared_ptr<View>> m_headerViews;
    std::map<int, std::shared_ptr<View>> m_footerViews;
    ReusePool<TableViewCell> m_reusePool;

    bool m_allowsSelection { true };
    std::optional<IndexPath> m_selectedRow;
    CellPress<TableViewCell> m_press;
    bool m_touchHidSwipe { false };

    std::optional<IndexPath> m_swipedRow;
    std::shared_ptr<Button> m_deleteButton;

    std::vector<std::string> m_indexTitles;
    std::shared_ptr<TableViewIndex> m_indexView;
};

}
