#pragma once

#include "neighbourhood/CommonFilterDataView.h"
#include "platform/ui/TableView.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The drop-down that a browsing list hangs under its filter bar: a dimmed overlay over the page below the
// bar holding the option list of the title that opened it. A tap on a title opens that title's list, a
// second tap on any title closes it; a tap outside the titles (resetFilter) or choosing a row closes it too.
// Choosing a row sets the title's text and hands the title number and the row to onChoose.
class CommonFilterDropDown : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kBarHeight { 45 };
    static constexpr double kOptionRowHeight { 45 };

    static std::shared_ptr<CommonFilterDropDown> make();

    // Builds the bar (full width, 45 points) under the top of the host view and the hidden overlay below it.
    void install(ui::View& host, double top, const std::vector<std::string>& titles,
        std::weak_ptr<CommonFilterDataViewDelegate> barDelegate);
    // Keeps the overlay covering the host below the bar.
    void layout(const ui::Rect& hostBounds);

    // The bar's tap: flips the overlay; when it opens, the tapped title's list shows. Answers whether it is
    // now open.
    bool toggle(const std::vector<std::string>& filter);
    void resetFilter();
    bool isOpen() const;
    void chooseRow(int row);

    // Option labels of titles 1 to 3.
    std::vector<std::string>& filterData(int title) { return m_filterData.at(static_cast<size_t>(title - 1)); }
    void setFilterData(int title, std::vector<std::string> labels);
    // Options of a title that did not come: the failure as a toast, and in the open list in place of the options
    // while the opened title has none, with a way to ask again. The options held stay.
    void showOptionsFailure(const std::string& failure, std::function<void()> askAgain);
    // The options came: the failure goes.
    void hideOptionsFailure();
    // The options of headSelBtnTag; none for a title other than 1 to 3.
    const std::vector<std::string>& currentFilter() const;
    int headSelBtnTag() const { return m_headSelBtnTag; }

    const std::shared_ptr<CommonFilterDataView>& filterView() const { return m_filterView; }
    const std::shared_ptr<ui::View>& filterDataView() const { return m_filterDataView; }
    const std::shared_ptr<ui::TableView>& filterTable() const { return m_filterTable; }
    double filterTableHeight() const { return m_filterTableHeight; }

    std::function<void(int title, int row)> onChoose;

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kOptionRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    CommonFilterDropDown() = default;

    std::weak_ptr<CommonFilterDropDown> m_self;
    std::shared_ptr<CommonFilterDataView> m_filterView;
    std::shared_ptr<ui::View> m_filterDataView;
    std::shared_ptr<ui::TableView> m_filterTable;
    double m_top { 0 };
    double m_filterTableHeight { 0 };
    int m_headSelBtnTag { 0 };
    std::array<std::vector<std::string>, 3> m_filterData;
};
