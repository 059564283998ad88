#pragma once

#include "platform/ui/Control.h"

namespace ui {

// A row of dots, one per page, the current one in its own colour. A tap on the left or right half moves one
// page back or forward and sends ValueChanged.
class PageControl : public Control {
public:
    static constexpr double DotSize = 7;
    static constexpr double DotSpacing = 9;

    explicit PageControl(const Rect& frame = {});

    const char* className() const override { return "PageControl"; }

    int numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int pages);
    // Kept within [0, numberOfPages - 1].
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);
    Color pageIndicatorTintColor() const { return m_pageIndicatorTintColor; }
    void setPageIndicatorTintColor(const Color& color);
    Color currentPageIndicatorTintColor() const { return m_currentPageIndicatorTintColor; }
    void setCurrentPageIndicatorTintColor(const Color& color);

    static Size sizeForNumberOfPages(int pages);
    // Where dot number page is drawn, in the control's coordinates.
    Rect rectForDot(int page) const;
    // Whether anything is drawn: not with hidesForSinglePage and at most one page.
    bool showsDots() const;

    Size sizeThatFits(Size size) const override;
    void touchesEnded(const Touch&) override;
    void draw(GraphicsContext&) override;

private:
    int m_numberOfPages { 0 };
    int m_currentPage { 0 };
    bool m_hidesForSinglePage { false };
    Color m_pageIndicatorTintColor { Color::white(1, 0.35) };
    Color m_currentPageIndicatorTintColor { Color::whiteColor() };
};

}
