/*
 * Keeps a page count and a current page, draws one dot per page in a row centred in the frame, and
 * turns a finished tap into a one-page step. Each setter stores or clamps its value and then asks
 * for a redraw. touchesEnded acts only when the touch was being tracked, the control is enabled
 * and showing dots, the touch ends inside the bounds, and the neighbouring page exists.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

namespace ui {

PageControl::PageControl(const Rect& frame)
    : Control(frame)
{
}

void PageControl::setNumberOfPages(int pages)
{
    m_numberOfPages = std::max(0, pages);
    // With zero pages the range collapses to [0, 0], so the current page becomes 0. Going from 5
    // pages to 3 pulls page 4 down to page 2.
    m_currentPage = std::clamp(m_currentPage, 0, std::max(0, m_numberOfPages - 1));
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page)
{
    page = std::clamp(page, 0, std::max(0, m_numberOfPages - 1));
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides)
{
    m_hidesForSinglePage = hides;
    setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(const Color& color)
{
    m_pageIndicatorTintColor = color;
    setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(const Color& color)
{
    m_currentPageIndicatorTintColor = color;
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages)
{
    if (pages <= 0)
        return { 0, 37 };
    // For 3 pages the width is 3 * 7 + 2 * 9 = 39 points. The height is always 37.
    return { pages * DotSize + (pages - 1) * DotSpacing, 37 };
}

Size PageControl::sizeThatFits(Size) const { return sizeForNumberOfPages(m_numberOfPages); }

bool PageControl::showsDots() const { return m_numberOfPages > (m_hidesForSinglePage ? 1 : 0); }

Rect PageControl::rectForDot(int page) const
{
    double width = sizeForNumberOfPages(m_numberOfPages).width;
    double left = (frame().width() - width) / 2;
    return { left + page * (DotSize + DotSpacing), (frame().height() - DotSize) / 2, DotSize, DotSize };
}

void PageControl::touchesEnded(const Touch& touch)
{
    // This is read before Control::touchesEnded runs, because that call may clear the highlight.
    // The tap is then judged by whether it was being tracked.
    bool tracking = isHighlighted();
    Control::touchesEnded(touch);
    if (!tracking || !isEnabled() || !showsDots())
        return;
    Point local = convertPointFromView(touch.location, nullptr);
    if (!bounds().contains(local))
        return;
    // A tap left of the middle steps back; a tap on the middle or to its right steps forward. A
    // step past either end is dropped rather than clamped.
    int page = m_currentPage + (local.x < frame().width() / 2 ? -1 : 1);
    if (page < 0 || page >= m_numberOfPages)
        return;
    setCurrentPage(page);
    sendActions(ControlEvent::ValueChanged);
}

void PageControl::draw(GraphicsContext& context)
{
    if (!showsDots())
        return;
    for (int page = 0; page < m_numberOfPages; ++page)
        context.fillEllipse(
            rectForDot(page), page == m_currentPage ? m_currentPageIndicatorTintColor : m_pageIndicatorTintColor);
}

}
