#include "platform/ui/ScrollView.h"

#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace ui {

namespace {

    constexpr double DragThreshold = 10;
    constexpr double DecelerationSeconds = 0.25;
    constexpr double ScrollAnimationSeconds = 0.3;

    bool isFinite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}

// Turns a finger that moves more than the threshold into a drag of its scroll view. It decides once per
// touch, so every scroll view on the touched view's path comes to the same answer about which one drags.
class ScrollViewPanRecognizer final : public GestureRecognizer {
public:
    void touchesBegan(const Touch& touch) override
    {
        m_location = touch.location;
        m_start = touch.location;
        m_tracking = true;
        m_began = false;
        m_touched.reset();
        setState(State::Possible);
        if (auto* scrollView = this->scrollView(); scrollView && scrollView->window())
            m_touched = scrollView->window()->hitTest(touch.location);
    }

    void touchesMoved(const Touch& touch) override
    {
        m_location = touch.location;
        auto* scrollView = this->scrollView();
        if (!m_tracking || !scrollView)
            return;
        Point translation { touch.location.x - m_start.x, touch.location.y - m_start.y };
        if (!m_began) {
            if (std::hypot(translation.x, translation.y) <= DragThreshold)
                return;
            auto touched = m_touched.lock();
            if (!scrollView->isDragTakenBy(translation, touched.get())) {
                m_tracking = false;
                setState(State::Failed);
                return;
            }
            m_began = true;
            setState(State::Began);
            if (scrollView->willScrollForDrag(translation, touched.get()))
                scrollView->beginDrag();
        } else {
            setState(State::Changed);
        }
        if (scrollView->isDragging())
            scrollView->dragBy(translation);
    }

    void touchesEnded(const Touch& touch) override { finish(touch, State::Ended); }
    void touchesCancelled(const Touch& touch) override { finish(touch, State::Cancelled); }

private:
    ScrollView* scrollView() const { return static_cast<ScrollView*>(view()); }

    void finish(const Touch& touch, State state)
    {
        m_location = touch.location;
        bool began = m_began;
        bool tracking = m_tracking;
        m_tracking = false;
        m_began = false;
        if (began) {
            setState(state);
            if (auto* scrollView = this->scrollView(); scrollView && scrollView->isDragging())
                scrollView->endDrag();
        } else if (tracking) {
            setState(State::Failed);
        }
    }

    Point m_start;
    bool m_tracking { false };
    bool m_began { false };
    std::weak_ptr<View> m_touched;
};

bool viewHandlesOwnTouches(const View& hit, const View& container)
{
    std::shared_ptr<View> holder;
    for (const View* view = &hit; view && view != &container; view = holder.get()) {
        if (dynamic_cast<const Control*>(view) || !view->gestureRecognizers().empty())
            return true;
        holder = view->superview();
    }
    return false;
}

void attachSubviewsInOrder(View& parent, const std::vector<std::shared_ptr<View>>& ordered)
{
    if (parent.weak_from_this().expired())
        return;
    View* previous = nullptr;
    for (auto& view : ordered) {
        if (!view)
            continue;
        if (view->superview().get() != &parent) {
            if (previous)
                parent.insertSubviewAbove(view, previous);
            else
                parent.insertSubview(view, 0);
        }
        previous = view.get();
    }
}

ScrollView::ScrollView()
    : ScrollView(Rect())
{
}

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
    , m_pan(std::make_shared<ScrollViewPanRecognizer>())
{
    setClipsToBounds(true);
    addGestureRecognizer(m_pan);
}

ScrollView::~ScrollView() = default;

std::shared_ptr<GestureRecognizer> ScrollView::panGestureRecognizer() const { return m_pan; }

void ScrollView::setContentSize(Size size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    m_unzoomedContentSize = { size.width / m_zoomScale, size.height / m_zoomScale };
    layoutAccessoryViews();
    contentSizeDidChange();
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    if (!isFinite(offset) || offset == contentOffset())
        return;
    if (m_decelerating) {
        // A new position set by code ends the running bounce or page snap without its end call.
        m_decelerating = false;
        ++m_decelerationGeneration;
    }
    if (!animated) {
        setBoundsOrigin(offset);
        notifyDidScroll();
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(
        ScrollAnimationSeconds,
        [&] {
            setBoundsOrigin(offset);
            notifyDidScroll();
        },
        [weak](bool) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self)
                return;
            if (auto delegate = self->delegate())
                delegate->scrollViewDidEndScrollingAnimation(*self);
        });
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    m_contentInset = inset;
    layoutAccessoryViews();
}

Point ScrollView::minimumContentOffset() const { return { -m_contentInset.left, -m_contentInset.top }; }

Point ScrollView::maximumContentOffset() const
{
    Point minimum = minimumContentOffset();
    return {
        std::max(minimum.x, m_contentSize.width - bounds().width() + m_contentInset.right),
        std::max(minimum.y, m_contentSize.height - bounds().height() + m_contentInset.bottom),
    };
}

Point ScrollView::clampedContentOffset(Point offset) const
{
    Point minimum = minimumContentOffset();
    Point maximum = maximumContentOffset();
    return { std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) };
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    Rect visible = bounds();
    Point offset = visible.origin;
    if (rect.maxX() > visible.maxX())
        offset.x = rect.maxX() - visible.width();
    if (rect.minX() < offset.x)
        offset.x = rect.minX();
    if (rect.maxY() > visible.maxY())
        offset.y = rect.maxY() - visible.height();
    if (rect.minY() < offset.y)
        offset.y = rect.minY();
    setContentOffset(clampedContentOffset(offset), animated);
}

bool ScrollView::canScroll(Axis axis) const
{
    if (axis == Axis::Horizontal)
        return m_alwaysBounceHorizontal
            || m_contentSize.width + m_contentInset.left + m_contentInset.right > bounds().width() + 0.5;
    return m_alwaysBounceVertical
        || m_contentSize.height + m_contentInset.top + m_contentInset.bottom > bounds().height() + 0.5;
}

bool ScrollView::canScrollHorizontally() const { return canScroll(Axis::Horizontal); }
bool ScrollView::canScrollVertically() const { return canScroll(Axis::Vertical); }

bool ScrollView::claimsDrag(Point translation, View*)
{
    Axis main = std::abs(translation.x) > std::abs(translation.y) ? Axis::Horizontal : Axis::Vertical;
    return m_scrollEnabled && canScroll(main);
}

bool ScrollView::isDragTakenBy(Point translation, View* touched)
{
    std::vector<std::shared_ptr<ScrollView>> path;
    auto view = touched ? touched->weak_from_this().lock() : weak_from_this().lock();
    for (; view; view = view->superview()) {
        auto scrollView = std::dynamic_pointer_cast<ScrollView>(view);
        if (scrollView && scrollView->allowsDragFrom(touched))
            path.push_back(std::move(scrollView));
    }
    // Along the finger's main direction first; failing that, any scroll view that moves at all.
    for (auto& scrollView : path) {
        if (scrollView->claimsDrag(translation, touched))
            return scrollView.get() == this;
    }
    for (auto& scrollView : path) {
        if (scrollView->m_scrollEnabled
            && (scrollView->canScroll(Axis::Horizontal) || scrollView->canScroll(Axis::Vertical)))
            return scrollView.get() == this;
    }
    return false;
}

void ScrollView::beginDrag()
{
    if (m_decelerating) {
        m_decelerating = false;
        ++m_decelerationGeneration;
    }
    m_dragging = true;
    m_dragStartOffset = contentOffset();
    m_lastTranslation = {};
    didBeginDragging();
    if (auto delegate = this->delegate())
        delegate->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragBy(Point translation)
{
    m_lastTranslation = translation;
    Point offset = m_dragStartOffset;
    if (canScroll(Axis::Horizontal))
        offset.x -= translation.x;
    if (canScroll(Axis::Vertical))
        offset.y -= translation.y;
    if (!m_bounces)
        offset = clampedContentOffset(offset);
    if (offset == contentOffset())
        return;
    setBoundsOrigin(offset);
    notifyDidScroll();
}

void ScrollView::endDrag()
{
    m_dragging = false;
    auto keepAlive = weak_from_this().lock();
    if (m_refreshHeader)
        m_refreshHeader->scrollViewDidEndDragging();
    if (m_loadMoreFooter)
        m_loadMoreFooter->scrollViewDidEndDragging(m_lastTranslation);

    Point offset = contentOffset();
    Point target = clampedContentOffset(offset);
    if (m_pagingEnabled) {
        auto snap = [](double value, double page, double content, double minimum, double maximum) {
            if (page <= 0)
                return value;
            double pages = std::max(1.0, std::ceil(content / page - 0.001));
            double index = std::clamp(std::round(value / page), 0.0, pages - 1);
            return std::clamp(index * page, minimum, maximum);
        };
        Point minimum = minimumContentOffset();
        Point maximum = maximumContentOffset();
        target.x = snap(target.x, pageWidth(), m_contentSize.width, minimum.x, maximum.x);
        target.y = snap(target.y, pageHeight(), m_contentSize.height, minimum.y, maximum.y);
    }
    // A paging scroll view always settles, so its delegate always hears the end of the movement.
    bool decelerate = m_pagingEnabled || target != offset;
    if (auto delegate = this->delegate())
        delegate->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate)
        return;

    m_decelerating = true;
    int generation = ++m_decelerationGeneration;
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(
        DecelerationSeconds,
        [&] {
            if (target != contentOffset()) {
                setBoundsOrigin(target);
                notifyDidScroll();
            }
        },
        [weak, generation](bool) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (self && self->m_decelerating && self->m_decelerationGeneration == generation)
                self->finishDeceleration();
        });
}

void ScrollView::finishDeceleration()
{
    m_decelerating = false;
    didEndDecelerating();
    if (auto delegate = this->delegate())
        delegate->scrollViewDidEndDecelerating(*this);
}

void ScrollView::notifyDidScroll()
{
    auto keepAlive = weak_from_this().lock();
    didScroll();
    if (auto delegate = this->delegate())
        delegate->scrollViewDidScroll(*this);
    if (m_refreshHeader)
        m_refreshHeader->scrollViewDidScroll();
    if (m_loadMoreFooter)
        m_loadMoreFooter->scrollViewDidScroll();
}

void ScrollView::setMinimumZoomScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return;
    m_minimumZoomScale = scale;
    if (m_zoomScale < scale)
        setZoomScale(scale);
}

void ScrollView::setMaximumZoomScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return;
    m_maximumZoomScale = scale;
    if (m_zoomScale > std::max(scale, m_minimumZoomScale))
        setZoomScale(scale);
}

void ScrollView::setZoomScale(double scale, bool)
{
    auto view = viewForZooming ? viewForZooming() : nullptr;
    if (!view || !std::isfinite(scale))
        return;
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    if (m_zoomView.lock() != view) {
        m_zoomView = view;
        m_unzoomedViewSize = { view->frame().width() / m_zoomScale, view->frame().height() / m_zoomScale };
    }
    if (scale == m_zoomScale)
        return;

    double previous = m_zoomScale;
    Rect visible = bounds();
    Point centre { visible.midX(), visible.midY() };
    m_zoomScale = scale;
    Rect frame = view->frame();
    view->setFrame({ frame.x(), frame.y(), m_unzoomedViewSize.width * scale, m_unzoomedViewSize.height * scale });
    Size unzoomed = m_unzoomedContentSize;
    if (unzoomed.width <= 0 && unzoomed.height <= 0)
        unzoomed = m_unzoomedViewSize;
    m_contentSize = { unzoomed.width * scale, unzoomed.height * scale };
    m_unzoomedContentSize = unzoomed;
    layoutAccessoryViews();
    contentSizeDidChange();

    Point offset { centre.x * scale / previous - visible.width() / 2,
        centre.y * scale / previous - visible.height() / 2 };
    offset = clampedContentOffset(offset);
    if (offset != contentOffset()) {
        setBoundsOrigin(offset);
        notifyDidScroll();
    }
    if (auto delegate = this->delegate()) {
        delegate->scrollViewDidZoom(*this);
        delegate->scrollViewDidEndZooming(*this, view.get(), scale);
    }
}

void ScrollView::setRefreshHeader(std::shared_ptr<RefreshControl> header)
{
    if (m_refreshHeader == header)
        return;
    if (m_refreshHeader) {
        m_refreshHeader->detachFromScrollView(*this);
        m_refreshHeader->removeFromSuperview();
    }
    m_refreshHeader = std::move(header);
    if (!m_refreshHeader)
        return;
    m_refreshHeader->removeFromSuperview();
    addSubview(m_refreshHeader);
    m_alwaysBounceVertical = true;
    m_refreshHeader->attachToScrollView(*this);
    layoutAccessoryViews();
}

void ScrollView::setLoadMoreFooter(std::shared_ptr<LoadMoreFooter> footer)
{
    if (m_loadMoreFooter == footer)
        return;
    if (m_loadMoreFooter) {
        m_loadMoreFooter->detachFromScrollView(*this);
        m_loadMoreFooter->removeFromSuperview();
    }
    m_loadMoreFooter = std::move(footer);
    if (!m_loadMoreFooter)
        return;
    m_loadMoreFooter->removeFromSuperview();
    addSubview(m_loadMoreFooter);
    m_loadMoreFooter->attachToScrollView(*this);
    layoutAccessoryViews();
}

void ScrollView::layoutAccessoryViews()
{
    double width = frame().width();
    if (m_refreshHeader)
        m_refreshHeader->setFrame({ 0, -RefreshControl::Height, width, RefreshControl::Height });
    if (m_loadMoreFooter)
        m_loadMoreFooter->setFrame({ 0, m_contentSize.height, width, LoadMoreFooter::Height });
}

void ScrollView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    layoutAccessoryViews();
}

void ScrollView::layoutSubviews()
{
    View::layoutSubviews();
    layoutAccessoryViews();
}

}
