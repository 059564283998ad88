#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
}

class CommonFilterDataView;

// Hears which title of the filter bar was tapped.
class CommonFilterDataViewDelegate {
public:
    virtual ~CommonFilterDataViewDelegate() = default;
    // filter holds one text: the tapped title's number (1 for the leftmost) in decimal.
    virtual void FilterTableData(CommonFilterDataView& view, const std::vector<std::string>& filter) = 0;
};

// The row of titles above a browsing list. Each title is a button with a down arrow right of its text,
// tagged 1, 2, 3 from the left, with 1-point dividers between neighbours. A tap only tells the delegate.
class CommonFilterDataView : public ui::View {
public:
    static constexpr double kDividerHeight { 35 };
    static constexpr double kTitleFontSize { 15 };

    explicit CommonFilterDataView(const ui::Rect& frame = {});

    const char* className() const override { return "CommonFilterDataView"; }

    // Lays out one button per title; does nothing for no titles.
    void initFilterTitle(const std::vector<std::string>& titles);
    // Sets the text of the title with that number and places its arrow again; no such title, nothing.
    void setFilterTitle(int tag, const std::string& title);

    std::weak_ptr<CommonFilterDataViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CommonFilterDataViewDelegate> delegate) { m_delegate = std::move(delegate); }

    std::shared_ptr<ui::Button> buttonWithTag(int tag) const;
    const std::vector<std::shared_ptr<ui::View>>& dividers() const { return m_dividers; }
    void filterTableDisplay(ui::Button& button);

private:
    std::shared_ptr<ui::Button> createTitleBtn(const std::string& title, const ui::Rect& frame, int tag);
    void arrangementBtn(ui::Button& button);
    static double getTitleWidth(const std::string& title);

    std::weak_ptr<CommonFilterDataViewDelegate> m_delegate;
    std::vector<std::shared_ptr<ui::Button>> m_buttons;
    std::vector<std::shared_ptr<ui::View>> m_dividers;
};
