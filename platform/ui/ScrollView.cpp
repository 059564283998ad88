/*
 * Moves its content by moving its bounds origin (the content offset). The pan recognizer decides,
 * once per touch, whether this scroll view or another one on the touched view's path owns a drag.
 * dragBy() sets the offset from where the drag started. endDrag() settles to a clamped or
 * page-snapped offset in an animation, which m_decelerationGeneration makes stale when anything
 * else moves the content first. Pinches and zoom calls resize the zooming view and the content by
 * the zoom scale. The refresh header, load-more footer and load-failure or loading view are
 * positioned around the content by layoutAccessoryViews after each size, inset or frame change.
 * Arrow and page keys scroll by a line or a page.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace ui {

namespace {

    // A finger must travel more than 10 points, measured straight, before anyone decides who
    // drags.
    constexpr double DragThreshold = 10;
    constexpr double DecelerationSeconds = 0.25;
    constexpr double ScrollAnimationSeconds = 0.3;
    constexpr double ZoomAnimationSeconds = 0.3;

    // NaN or infinite offsets are rejected before they can reach the bounds.
    bool isFinite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}

// Turns a finger that moves more than the threshold into a drag of its scroll view. It decides once per
// touch, so every scroll view on the touched view's path comes to the same answer about which one drags.
// Two fingers drag by the point between them.
class ScrollViewPanRecognizer final : public PanGestureRecognizer {
public:
    void touchesBegan(const Touch& touch) override
    {
        // The base class records the touch; this class then resets its own tracking for the new
        // touch.
        GestureRecognizer::touchesBegan(touch);
        m_location = centroidOf(touch);
        m_start = m_location;
        m_fingers = touch.secondLocation ? 2 : 1;
        m_tracking = true;
        m_began = false;
        m_touched.reset();
        // The view under the finger, held weakly. Every scroll view on the path asks about this
        // same view, so they all come to one decision.
        if (auto* scrollView = this->scrollView(); scrollView && scrollView->window())
            m_touched = scrollView->window()->hitTest(touch.location);
    }

    void touchesMoved(const Touch& touch) override
    {
        GestureRecognizer::touchesMoved(touch);
        follow(touch);
        auto* scrollView = this->scrollView();
        if (!m_tracking || !scrollView)
            return;
        Point translation { m_location.x - m_start.x, m_location.y - m_start.y };
        if (!m_began) {
            // Below the threshold nothing is decided yet. A move of (6, 8) is exactly 10 and still
            // waits.
            if (std::hypot(translation.x, translation.y) <= DragThreshold)
                return;
            auto touched = m_touched.lock();
            // When another scroll view on the path takes the drag, or shouldBegin refuses, this
            // recognizer fails and ignores the rest of the touch.
            if (!scrollView->isDragTakenBy(translation, touched.get()) || !shouldBegin()) {
                m_tracking = false;
                setState(State::Failed);
                return;
            }
            m_began = true;
            setState(State::Began);
            // Owning the touch and moving the content are separate questions. When
            // willScrollForDrag says no, the gesture still runs, but the content does not move.
            if (scrollView->willScrollForDrag(translation, touched.get()))
                scrollView->beginDrag();
        } else {
            setState(State::Changed);
        }
        // The translation is the total since the start, so dragBy sets the offset from the drag's
        // start offset rather than adding up steps.
        if (scrollView->isDragging())
            scrollView->dragBy(translation);
    }

    void touchesEnded(const Touch& touch) override
    {
        GestureRecognizer::touchesEnded(touch);
        finish(touch, State::Ended);
    }
    void touchesCancelled(const Touch& touch) override
    {
        // Only leaves the touch: finish() settles the state and the drag.
        GestureRecognizer::touchesEnded(touch);
        finish(touch, State::Cancelled);
    }

private:
    ScrollView* scrollView() const { return static_cast<ScrollView*>(view()); }

    // A finger put down or lifted mid-drag moves the point followed; the start moves with it, so the
    // content doesn't jump.
    void follow(const Touch& touch)
    {
        Point previous = m_location;
        m_location = centroidOf(touch);
        int fingers = touch.secondLocation ? 2 : 1;
        if (fingers != m_fingers) {
            m_fingers = fingers;
            // E.g. one finger at (100,100) with the start at (80,100); a second finger at
            // (200,100) moves the centroid to (150,100). The start moves by 50 to (130,100), so
            // the translation stays (20,0).
            m_start.x += m_location.x - previous.x;
            m_start.y += m_location.y - previous.y;
        }
    }

    void finish(const Touch& touch, State state)
    {
        m_location = centroidOf(touch);
        // Both flags are read and cleared before any state change or endDrag call, so a callback
        // that re-enters sees the touch as already over.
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

    int m_fingers { 1 };
    bool m_tracking { false };
    bool m_began { false };
    std::weak_ptr<View> m_touched;
};

// Zooms its scroll view while two fingers pinch, when the scroll view has a view to zoom.
class ScrollViewPinchRecognizer final : public PinchGestureRecognizer {
protected:
    // With nothing to zoom, or a zoom range that is empty, the pinch never begins, and two fingers
    // are left to the pan.
    bool shouldBegin() const override
    {
        auto* scrollView = static_cast<ScrollView*>(view());
        return scrollView && scrollView->isZoomable() && PinchGestureRecognizer::shouldBegin();
    }
};

// Walks from the hit view up to the container, not including it. The result is true as soon as one
// view on the way is a Control or has gesture recognizers. holder keeps each parent alive while
// the loop uses its raw pointer. A hit view outside the container returns false after reaching the
// root.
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

// Adds each view that is not yet a child right above the previous view in the list, or at the very
// bottom for the first. Views already attached keep their place and only serve as anchors. E.g.
// ordered A, B, C with only B attached: A goes in at index 0, B stays, C goes just above B. Nulls
// are skipped, and so is a parent that no shared_ptr owns.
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
    , m_pinch(std::make_shared<ScrollViewPinchRecognizer>())
{
    // Content outside the bounds, scrolled away, is not drawn.
    setClipsToBounds(true);
    addGestureRecognizer(m_pan);
    // The recognizer belongs to this view, so this view outlives the callback that captures
    // `this`.
    m_pinch->onAction = [this](GestureRecognizer&) { pinched(); };
    addGestureRecognizer(m_pinch);
}

ScrollView::~ScrollView() = default;

std::shared_ptr<GestureRecognizer> ScrollView::panGestureRecognizer() const { return m_pan; }

std::shared_ptr<GestureRecognizer> ScrollView::pinchGestureRecognizer() const { return m_pinch; }

void ScrollView::setContentSize(Size size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    // Kept at zoom 1. E.g. 600x400 set at zoom 2 records 300x200, which applyZoom scales back up
    // on the next zoom.
    m_unzoomedContentSize = { size.width / m_zoomScale, size.height / m_zoomScale };
    // The footer and the failure view sit at the content's height, so they move with it.
    layoutAccessoryViews();
    contentSizeDidChange();
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    // Non-finite or unchanged offsets return before any didScroll call.
    if (!isFinite(offset) || offset == contentOffset())
        return;
    if (m_decelerating) {
        // A new position set by code ends the running bounce or page snap without its end call.
        m_decelerating = false;
        ++m_decelerationGeneration;
    }
    if (m_dragging) {
        // The finger goes on from the new position, as on the phone: a cycling wheel that recentres
        // itself while dragged keeps following the finger instead of jumping back.
        m_dragStartOffset.x += offset.x - contentOffset().x;
        m_dragStartOffset.y += offset.y - contentOffset().y;
    }
    if (!animated) {
        setBoundsOrigin(offset);
        notifyDidScroll();
        return;
    }
    // The completion holds the view weakly, so a view that goes during the animation hears
    // nothing. The delegate hears the end only for animated scrolls.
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

// E.g. a top inset of 60 lets the offset go up to -60, so the first 60 points show the inset area.
Point ScrollView::minimumContentOffset() const { return { -m_contentInset.left, -m_contentInset.top }; }

Point ScrollView::maximumContentOffset() const
{
    // E.g. content 1000 high in bounds 500 high with no bottom inset gives a maximum y of 500.
    // Content shorter than the bounds gives maximum = minimum, so nothing scrolls.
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
    // The far edge is fitted first, then the near edge. So a rect bigger than the bounds shows its
    // left and top edges. E.g. bounds y 0..500 and rect y 400..1100: first 600, then 400.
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
    // Always-bounce makes an axis scrollable whatever the sizes. The 0.5 margin keeps content
    // equal to the bounds, up to rounding, from scrolling.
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
    // Ties, such as (5,5), count as vertical.
    Axis main = std::abs(translation.x) > std::abs(translation.y) ? Axis::Horizontal : Axis::Vertical;
    return m_scrollEnabled && canScroll(main);
}

// Collects the scroll views that allow the drag, innermost first, from the touched view up to the
// root, or from this view when nothing was touched. The innermost one that claims the finger's
// main direction wins. Failing that, the innermost one that can scroll at all wins. Only the
// winner answers true.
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
    // A finger put down during a bounce or page snap stops it: the generation bump makes the
    // running completion stale.
    if (m_decelerating) {
        m_decelerating = false;
        ++m_decelerationGeneration;
    }
    m_dragging = true;
    m_dragStartOffset = contentOffset();
    // Reset for this drag; the footer reads it at the end.
    m_lastTranslation = {};
    didBeginDragging();
    if (auto delegate = this->delegate())
        delegate->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragBy(Point translation)
{
    m_lastTranslation = translation;
    Point offset = m_dragStartOffset;
    // An axis that cannot scroll ignores that part of the finger's movement, so a vertical list
    // does not drift sideways.
    if (canScroll(Axis::Horizontal))
        offset.x -= translation.x;
    if (canScroll(Axis::Vertical))
        offset.y -= translation.y;
    // With bouncing, the offset may pass the edges while dragged; endDrag pulls it back.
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
    // The header, the footer and the delegate may let this view go; this reference keeps it alive
    // until endDrag returns.
    auto keepAlive = weak_from_this().lock();
    if (m_refreshHeader)
        m_refreshHeader->scrollViewDidEndDragging();
    if (m_loadMoreFooter)
        m_loadMoreFooter->scrollViewDidEndDragging(m_lastTranslation);

    Point offset = contentOffset();
    Point target = clampedContentOffset(offset);
    if (m_pagingEnabled) {
        // Rounds to the nearest whole page within the content's pages. E.g. page 320 and content
        // 960 give ceil(3 - 0.001) = 3 pages; a value of 500 rounds to index 2, so 640, which is
        // then clamped to the maximum. The 0.001 keeps a content like 960.2 at 3 pages.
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
    // Any later drag, setContentOffset or endDrag bumps the generation, so this completion sees
    // that it is stale and skips finishDeceleration.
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
    // The subclass hook runs before the delegate hears.
    didEndDecelerating();
    if (auto delegate = this->delegate())
        delegate->scrollViewDidEndDecelerating(*this);
}

void ScrollView::notifyDidScroll()
{
    // The delegate or accessories may drop this view while they are told; the reference keeps it
    // alive through the calls.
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
    // Non-finite or non-positive scales are ignored. Raising the minimum above the current scale
    // zooms up to it.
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
    // Zooms down only when the current scale is above both the new maximum and the minimum.
    if (m_zoomScale > std::max(scale, m_minimumZoomScale))
        setZoomScale(scale);
}

std::shared_ptr<View> ScrollView::zoomingView() const
{
    // The closure, when set, wins over the delegate.
    if (viewForZooming)
        return viewForZooming();
    auto delegate = this->delegate();
    return delegate ? delegate->viewForZoomingInScrollView(const_cast<ScrollView&>(*this)) : nullptr;
}

bool ScrollView::isZoomable() const { return m_maximumZoomScale > m_minimumZoomScale && zoomingView(); }

void ScrollView::setZoomScale(double scale, bool animated)
{
    if (!std::isfinite(scale) || !zoomingView())
        return;
    // The upper bound is never below the minimum, so limits set the wrong way round give the
    // minimum.
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    Rect visible = bounds();
    Point centre { visible.midX(), visible.midY() };
    if (!animated) {
        // Without animation, the end is reported only when the scale actually changed.
        if (applyZoom(scale, centre))
            finishZooming();
        return;
    }
    // An animated zoom to the current scale does nothing and reports no end.
    if (scale == m_zoomScale)
        return;
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(
        ZoomAnimationSeconds, [&] { applyZoom(scale, centre); },
        [weak](bool) {
            if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
                self->finishZooming();
        });
}

void ScrollView::zoomToRect(const Rect& rect, bool animated)
{
    auto view = zoomingView();
    Rect visible = bounds();
    // The negated comparisons also turn away NaN sizes.
    if (!view || !(rect.width() > 0) || !(rect.height() > 0) || visible.isEmpty())
        return;
    // Fits the rect in the bounds. E.g. bounds 320x480 and rect 160x160 give min(2, 3) = 2, before
    // clamping.
    double scale = std::min(visible.width() / rect.width(), visible.height() / rect.height());
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    auto change = [&] {
        applyZoom(scale, { visible.midX(), visible.midY() });
        Rect frame = view->frame();
        // The rect is in the zoom view's own coordinates; its midpoint, scaled and placed at the
        // view's frame origin, is centred in the bounds. E.g. frame origin 0, rect midpoint
        // (80,80), scale 2, bounds 320x480 give (0, -80), clamped afterwards.
        Point target { frame.x() + rect.midX() * m_zoomScale - visible.width() / 2,
            frame.y() + rect.midY() * m_zoomScale - visible.height() / 2 };
        target = clampedContentOffset(target);
        if (isFinite(target) && target != contentOffset()) {
            setBoundsOrigin(target);
            notifyDidScroll();
        }
    };
    if (!animated) {
        change();
        finishZooming();
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(ZoomAnimationSeconds, change, [weak](bool) {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
            self->finishZooming();
    });
}

bool ScrollView::applyZoom(double scale, Point anchor)
{
    auto view = zoomingView();
    if (!view || !std::isfinite(scale) || scale <= 0)
        return false;
    // A new zooming view has its unzoomed size worked out from its current frame at the current
    // scale.
    if (m_zoomView.lock() != view) {
        m_zoomView = view;
        m_unzoomedViewSize = { view->frame().width() / m_zoomScale, view->frame().height() / m_zoomScale };
    }
    // An unchanged scale changes nothing and tells no delegate.
    if (scale == m_zoomScale)
        return false;

    double previous = m_zoomScale;
    Rect visible = bounds();
    Point onScreen { anchor.x - visible.x(), anchor.y - visible.y() };
    m_zoomScale = scale;
    Rect frame = view->frame();
    view->setFrame({ frame.x(), frame.y(), m_unzoomedViewSize.width * scale, m_unzoomedViewSize.height * scale });
    Size unzoomed = m_unzoomedContentSize;
    // With no content size set, the content takes the zoom view's unzoomed size.
    if (unzoomed.width <= 0 && unzoomed.height <= 0)
        unzoomed = m_unzoomedViewSize;
    m_contentSize = { unzoomed.width * scale, unzoomed.height * scale };
    m_unzoomedContentSize = unzoomed;
    layoutAccessoryViews();
    contentSizeDidChange();

    // The zoom view grows from its origin, so the content point under the anchor moves away from it.
    double ratio = scale / previous;
    // Keeps the content point under the anchor at the same screen spot. E.g. frame origin 0,
    // bounds origin 0, anchor (100,100), zoom from 1 to 2: moved = (200,200), offset = (100,100),
    // so the point is still 100 points in from the edge.
    Point moved { frame.x() + (anchor.x - frame.x()) * ratio, frame.y() + (anchor.y - frame.y()) * ratio };
    Point offset = clampedContentOffset({ moved.x - onScreen.x, moved.y - onScreen.y });
    if (isFinite(offset) && offset != contentOffset()) {
        setBoundsOrigin(offset);
        notifyDidScroll();
    }
    if (auto delegate = this->delegate())
        delegate->scrollViewDidZoom(*this);
    return true;
}

void ScrollView::finishZooming()
{
    auto view = m_zoomView.lock();
    if (auto delegate = this->delegate())
        delegate->scrollViewDidEndZooming(*this, view.get(), m_zoomScale);
}

void ScrollView::pinched()
{
    double low = m_minimumZoomScale;
    double high = std::max(m_minimumZoomScale, m_maximumZoomScale);
    Point anchor = m_pinch->locationInView(this);
    switch (m_pinch->state()) {
    case GestureRecognizer::State::Began:
        m_zooming = true;
        m_pinchStartScale = m_zoomScale;
        // A pinch that begins also applies its first zoom.
        [[fallthrough]];
    case GestureRecognizer::State::Changed: {
        // Past the limits the zoom rubber-bands. E.g. maximum 3 and target 12 give 3 * sqrt(4) =
        // 6.
        double target = m_pinchStartScale * m_pinch->scale();
        if (!m_bouncesZoom)
            target = std::clamp(target, low, high);
        else if (target > high)
            target = high * std::sqrt(target / high);
        else if (target < low)
            target = low * std::sqrt(target / low);
        applyZoom(target, anchor);
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
        m_zooming = false;
        // A zoom left outside the limits by bouncing animates back to the nearest limit. One
        // already inside only reports the end.
        double settled = std::clamp(m_zoomScale, low, high);
        if (settled == m_zoomScale) {
            finishZooming();
            break;
        }
        std::weak_ptr<View> weak = weak_from_this();
        View::animate(
            ZoomAnimationSeconds, [&] { applyZoom(settled, anchor); },
            [weak](bool) {
                if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
                    self->finishZooming();
            });
        break;
    }
    default:
        break;
    }
}

void ScrollView::setRefreshHeader(std::shared_ptr<RefreshControl> header)
{
    // Setting the same header again does nothing.
    if (m_refreshHeader == header)
        return;
    if (m_refreshHeader) {
        // The old header takes its inset away before it leaves.
        m_refreshHeader->detachFromScrollView(*this);
        m_refreshHeader->removeFromSuperview();
    }
    m_refreshHeader = std::move(header);
    if (!m_refreshHeader)
        return;
    m_refreshHeader->removeFromSuperview();
    addSubview(m_refreshHeader);
    // Vertical bounce is forced on, so even a list shorter than the view can be pulled down.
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

// The header goes just above the content. The footer goes at the content's height. The failure
// view goes below the content and fills the rest of the visible height, at least 160 points. E.g.
// bounds 600 high, top inset 0, content 100 high: a 500-point failure view at y 100.
void ScrollView::layoutAccessoryViews()
{
    double width = frame().width();
    if (m_refreshHeader)
        m_refreshHeader->setFrame({ 0, -RefreshControl::Height, width, RefreshControl::Height });
    // The failure view takes the items' place while there are none; the footer then gives way to it.
    bool failureInPlace = m_loadFailureShown && showsNoItems();
    if (m_loadMoreFooter) {
        m_loadMoreFooter->setFrame({ 0, m_contentSize.height, width, LoadMoreFooter::Height });
        // The footer is hidden only while a failure shows and there are no items; with no failure,
        // its own hidden state is left alone.
        if (m_loadFailureShown)
            m_loadMoreFooter->setHidden(failureInPlace);
    }
    if (m_loadFailureView) {
        constexpr double minimumHeight = 160;
        double below = bounds().height() - m_contentInset.top - m_contentSize.height;
        m_loadFailureView->setFrame({ 0, m_contentSize.height, width, std::max(minimumHeight, below) });
        // Shown when a failure or a loading message stands in for an empty list; hidden otherwise.
        m_loadFailureView->setHidden(!failureInPlace && !(m_loadingShown && showsNoItems()));
    }
}

void ScrollView::showLoadFailure(const std::string& text, std::function<void()> retry)
{
    if (!m_loadFailureView) {
        m_loadFailureView = make<LoadFailureView>();
        addSubview(m_loadFailureView);
    }
    m_loadFailureShown = true;
    m_loadingShown = false;
    m_loadFailureView->setText(text);
    if (auto retryButton = m_loadFailureView->retryButton())
        retryButton->setHidden(false);
    // shared_from_this needs this view to be owned by a shared_ptr. The weak capture keeps the
    // failure view's closure from owning its own parent.
    std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
    // Either way of asking again takes the failure away first; a new failure shows it again.
    auto again = [weak, retry] {
        if (auto view = weak.lock())
            view->hideLoadFailure();
        if (retry)
            retry();
    };
    m_loadFailureView->onRetry = again;
    if (m_loadMoreFooter) {
        // The footer gets the same retry and the failure text, so a list that already has items
        // shows the failure there instead.
        m_loadMoreFooter->onRetry = again;
        m_loadMoreFooter->setFailed(text);
    }
    layoutAccessoryViews();
}

void ScrollView::showLoading(const std::string& text)
{
    if (!m_loadFailureView) {
        m_loadFailureView = make<LoadFailureView>();
        addSubview(m_loadFailureView);
    }
    // A loading message replaces any failure, and hiding the failure also restores the footer.
    hideLoadFailure();
    m_loadingShown = true;
    m_loadFailureView->setText(text);
    // Loading offers no retry: the callback is cleared and the button hidden.
    m_loadFailureView->onRetry = nullptr;
    if (auto retryButton = m_loadFailureView->retryButton())
        retryButton->setHidden(true);
    layoutAccessoryViews();
}

void ScrollView::hideLoadFailure()
{
    // Clears a loading message too, even when no failure is shown.
    if (m_loadingShown) {
        m_loadingShown = false;
        if (m_loadFailureView)
            m_loadFailureView->setHidden(true);
    }
    if (!m_loadFailureShown)
        return;
    m_loadFailureShown = false;
    if (m_loadFailureView)
        m_loadFailureView->setHidden(true);
    if (m_loadMoreFooter) {
        m_loadMoreFooter->setHidden(false);
        m_loadMoreFooter->onRetry = nullptr;
        // A footer that failed can load more again.
        if (m_loadMoreFooter->hasFailed())
            m_loadMoreFooter->setNoMoreData(false);
    }
    layoutAccessoryViews();
}

void ScrollView::setFrame(const Rect& frame)
{
    // Lays the accessories out again to the new width.
    View::setFrame(frame);
    layoutAccessoryViews();
}

void ScrollView::layoutSubviews()
{
    View::layoutSubviews();
    layoutAccessoryViews();
}

bool ScrollView::keyDown(Key key)
{
    // One line is 40 points. A page is the bounds height less a line, and at least a line. E.g.
    // 500 gives 460.
    constexpr double line = 40;
    bool horizontal = key == Key::Left || key == Key::Right;
    Point minimum = minimumContentOffset();
    Point maximum = maximumContentOffset();
    // Returns false when the key's axis cannot move, while paging, or when scrolling is off, so
    // the key can go elsewhere. Home, End and the page keys are checked against the vertical
    // range.
    if (!m_scrollEnabled || m_pagingEnabled || (horizontal ? maximum.x <= minimum.x : maximum.y <= minimum.y))
        return false;
    // A finger on the content keeps it.
    if (m_dragging)
        return true;
    Point offset = contentOffset();
    double page = std::max(line, bounds().height() - line);
    switch (key) {
    case Key::Up:
        offset.y -= line;
        break;
    case Key::Down:
        offset.y += line;
        break;
    case Key::Left:
        offset.x -= line;
        break;
    case Key::Right:
        offset.x += line;
        break;
    case Key::PageUp:
        offset.y -= page;
        break;
    case Key::PageDown:
    case Key::Space:
        offset.y += page;
        break;
    case Key::Home:
        offset.y = minimum.y;
        break;
    case Key::End:
        offset.y = maximum.y;
        break;
    }
    // The offset is clamped, so keys never scroll past the edges.
    setContentOffset(clampedContentOffset(offset));
    return true;
}

}
