/*
 * Runs the pull-to-refresh header through Idle, Pulling and Refreshing. The owning ScrollView
 * drives it through its scroll, end-drag, attach and detach calls. While refreshing, the header
 * grows the scroll view's top inset by Height, through applyInset, so the header stays visible
 * above the content. m_insetApplied lets that change be made and undone once each. The header
 * draws its state's text centred in itself.
 */
#include "platform/ui/RefreshControl.h"

#include "platform/ui/ScrollView.h"

namespace ui {

// Starts just above the content at y = -Height. The scroll view's layoutAccessoryViews replaces
// the width with its own.
RefreshControl::RefreshControl()
    : View(Rect(0, -Height, 375, Height))
{
}

std::shared_ptr<ScrollView> RefreshControl::scrollView() const
{
    return std::dynamic_pointer_cast<ScrollView>(superview());
}

std::string RefreshControl::stateText() const
{
    switch (m_state) {
    case State::Idle:
        return "下拉刷新";
    case State::Pulling:
        return "松开立即刷新";
    case State::Refreshing:
        return "正在刷新...";
    }
    return {};
}

void RefreshControl::setState(State state)
{
    // A state that is already current causes no redraw.
    if (m_state == state)
        return;
    m_state = state;
    setNeedsDisplay();
}

void RefreshControl::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void RefreshControl::applyInset(ScrollView& scrollView, bool applied)
{
    // m_insetApplied keeps the inset change single: applying twice would push the content down by
    // 120 instead of 60, and undoing without applying would pull it up by 60.
    if (m_insetApplied == applied)
        return;
    m_insetApplied = applied;
    EdgeInsets inset = scrollView.contentInset();
    inset.top += applied ? Height : -Height;
    scrollView.setContentInset(inset);
}

void RefreshControl::beginRefreshing()
{
    if (m_state == State::Refreshing)
        return;
    setState(State::Refreshing);
    if (auto scrollView = this->scrollView()) {
        applyInset(*scrollView, true);
        // Scrolls to the new top, so the header is in view. E.g. a top inset of 0 grown to 60
        // gives an offset of -60.
        scrollView->setContentOffset({ scrollView->contentOffset().x, -scrollView->contentInset().top });
    }
    // The handler may end the refresh at once or drop this header; it runs from a copy.
    if (auto handler = onRefresh)
        handler();
}

void RefreshControl::endRefreshing()
{
    if (m_state != State::Refreshing)
        return;
    setState(State::Idle);
    auto scrollView = this->scrollView();
    if (!scrollView)
        return;
    applyInset(*scrollView, false);
    double top = -scrollView->contentInset().top;
    // Springs back, animated, only when no finger holds the content and it sits above the new top.
    // A finger that still holds it keeps it.
    if (!scrollView->isDragging() && scrollView->contentOffset().y < top)
        scrollView->setContentOffset({ scrollView->contentOffset().x, top }, true);
}

void RefreshControl::attachToScrollView(ScrollView& scrollView)
{
    // A header that is already refreshing, when attached, applies its inset to the new scroll view
    // at once.
    if (m_state == State::Refreshing)
        applyInset(scrollView, true);
}

void RefreshControl::detachFromScrollView(ScrollView& scrollView) { applyInset(scrollView, false); }

void RefreshControl::scrollViewDidScroll()
{
    auto scrollView = this->scrollView();
    // While refreshing, or without a finger on the content, scrolling leaves the state alone, so a
    // settling bounce does not flip it.
    if (m_state == State::Refreshing || !scrollView || !scrollView->isDragging())
        return;
    // How far the content is pulled below its resting top. E.g. inset top 0 and offset -75 give
    // 75, which is more than 60, so the state is Pulling; offset -40 gives 40, so Idle.
    double pulled = -(scrollView->contentOffset().y + scrollView->contentInset().top);
    setState(pulled > Height ? State::Pulling : State::Idle);
}

void RefreshControl::scrollViewDidEndDragging()
{
    // A release while Pulling starts the refresh; a release while Idle does nothing.
    if (m_state == State::Pulling)
        beginRefreshing();
}

void RefreshControl::draw(GraphicsContext& context)
{
    // Draws in the header's own coordinates, so the text fills its 60-point strip.
    Rect area(0, 0, frame().width(), frame().height());
    context.drawText(AttributedString(stateText()), area, Font::systemFont(14), m_textColor, TextAlignment::Center,
        LineBreakMode::TruncateTail, 1, true);
}

}
