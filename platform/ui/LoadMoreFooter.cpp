/*
 * Implements the footer's load-more state machine (Idle, Loading, NoMoreData, Failed) and how it
 * reacts to touches and scrolling. The owning scroll view calls attachToScrollView and
 * detachFromScrollView around showing the footer, and forwards its scroll and drag-end events.
 * Those events and taps move the state, and each state change redraws the one-line status text.
 * Loading moves back to Idle only through endLoading or setNoMoreData; a failure is left only
 * through a retry or setNoMoreData(false).
 */
#include "platform/ui/LoadMoreFooter.h"

#include "platform/ui/ScrollView.h"

namespace ui {

LoadMoreFooter::LoadMoreFooter()
    : View(Rect(0, 0, 375, Height))
{
}

std::shared_ptr<ScrollView> LoadMoreFooter::scrollView() const
{
    // Null when the footer is not inside a ScrollView, which the scroll handlers treat as "do
    // nothing".
    return std::dynamic_pointer_cast<ScrollView>(superview());
}

std::string LoadMoreFooter::stateText() const
{
    switch (m_state) {
    case State::Idle:
        return "上拉加载更多";
    case State::Loading:
        return "正在加载...";
    case State::NoMoreData:
        return "没有更多数据了";
    case State::Failed:
        return m_failureText + "，点击重新加载";
    }
    return {};
}

void LoadMoreFooter::setState(State state)
{
    // Skipping an unchanged state avoids a redundant redraw.
    if (m_state == state)
        return;
    m_state = state;
    setNeedsDisplay();
}

void LoadMoreFooter::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void LoadMoreFooter::beginLoading()
{
    if (m_state != State::Idle)
        return;
    // The state turns Loading before the handler runs, so further scroll events during the call
    // find it non-idle and cannot start a second load.
    setState(State::Loading);
    // A copy of the callback is called, so a handler that resets onLoadMore does not destroy the
    // function while it runs.
    if (auto handler = onLoadMore)
        handler();
}

void LoadMoreFooter::endLoading()
{
    if (m_state == State::Loading)
        setState(State::Idle);
}

void LoadMoreFooter::setNoMoreData(bool noMoreData)
{
    // Clearing the flag from Idle or Loading leaves the state as it is.
    if (noMoreData)
        setState(State::NoMoreData);
    else if (m_state == State::NoMoreData || m_state == State::Failed)
        setState(State::Idle);
}

void LoadMoreFooter::setFailed(const std::string& failureText)
{
    m_failureText = failureText;
    // Assigned directly rather than through setState, so a second failure while already Failed
    // still redraws with the new text.
    m_state = State::Failed;
    setNeedsDisplay();
}

void LoadMoreFooter::retry()
{
    if (m_state != State::Failed || isHidden())
        return;
    setState(State::Loading);
    // Prefers onRetry and falls back to onLoadMore; with neither set the footer stays Loading
    // until endLoading.
    if (auto handler = onRetry ? onRetry : onLoadMore)
        handler();
}

void LoadMoreFooter::touchesEnded(const Touch&) { retry(); }

void LoadMoreFooter::attachToScrollView(ScrollView& scrollView)
{
    EdgeInsets inset = scrollView.contentInset();
    // Must be paired with detachFromScrollView, which subtracts the same Height, or the bottom
    // inset drifts by 44 on each attach.
    inset.bottom += Height;
    scrollView.setContentInset(inset);
}

void LoadMoreFooter::detachFromScrollView(ScrollView& scrollView)
{
    EdgeInsets inset = scrollView.contentInset();
    inset.bottom -= Height;
    scrollView.setContentInset(inset);
}

void LoadMoreFooter::scrollViewDidScroll()
{
    auto scrollView = this->scrollView();
    if (m_state != State::Idle || isHidden() || !scrollView)
        return;
    Size content = scrollView->contentSize();
    EdgeInsets inset = scrollView->contentInset();
    double viewHeight = scrollView->bounds().height();
    // With content shorter than the view the footer is always in view; only a drag upwards asks for more then.
    bool contentFillsView = content.height + inset.top + inset.bottom - Height > viewHeight;
    // With those numbers loading starts once offset.y + 600 reaches 1043.5, that is at offset
    // 443.5, when the whole footer is visible; the 0.5 absorbs fractional offsets.
    if (content.height > 0 && contentFillsView
        && scrollView->contentOffset().y + viewHeight >= content.height + Height - 0.5)
        beginLoading();
}

void LoadMoreFooter::scrollViewDidEndDragging(Point translation)
{
    auto scrollView = this->scrollView();
    // A negative translation.y is an upward drag. A failed footer retries once the bottom of the
    // visible area reaches the footer's top edge.
    if (m_state == State::Failed && translation.y < 0 && scrollView
        && scrollView->contentOffset().y + scrollView->bounds().height() >= frame().y()) {
        retry();
        return;
    }
    if (m_state != State::Idle || isHidden() || !scrollView)
        return;
    Size content = scrollView->contentSize();
    EdgeInsets inset = scrollView->contentInset();
    bool contentFillsView = content.height + inset.top + inset.bottom - Height > scrollView->bounds().height();
    // Short content never triggers the scroll test, so an upward drag on it is what asks for more.
    if (content.height > 0 && !contentFillsView && translation.y < 0)
        beginLoading();
}

void LoadMoreFooter::draw(GraphicsContext& context)
{
    Rect area(0, 0, frame().width(), frame().height());
    context.drawText(AttributedString(stateText()), area, Font::systemFont(14), m_textColor, TextAlignment::Center,
        LineBreakMode::TruncateTail, 1, true);
}

}
