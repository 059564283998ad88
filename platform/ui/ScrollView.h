#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace ui {

class ScrollView;
class RefreshControl;
class LoadMoreFooter;
class LoadFailureView;
class ScrollViewPanRecognizer;
class ScrollViewPinchRecognizer;

// Optional calls a scroll view makes to its delegate.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { }
    virtual void scrollViewDidEndDecelerating(ScrollView&) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) { }
    // The view that zooming scales; none (the default) keeps the scroll view from zooming.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView&) { }
    virtual void scrollViewDidEndZooming(ScrollView&, View* view, double scale) { }
};

// A view whose bounds origin (the content offset) moves over a larger content.
//
// Dragging is done by a pan recogniser that the scroll view installs on itself. The window offers touches
// to the recognisers of the touched view's ancestors first, so a touch that starts on a button inside the
// scroll view stays the button's until the finger has moved more than 10 points; then the recogniser of
// the innermost scroll view that can move along the finger's main direction begins, and the window cancels
// the button's touch. The content follows the finger one to one. Without bounces the offset stays within
// [-inset, content - bounds + inset]; with bounces it may pass the edges while dragging and goes back when
// the finger lifts. Paging snaps to the nearest page. There is no momentum.
class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    const char* className() const override { return "ScrollView"; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

    Size contentSize() const { return m_contentSize; }
    virtual void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& inset);
    // The range the offset keeps to when nothing drags it.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    Point clampedContentOffset(Point offset) const;
    void scrollRectToVisible(const Rect& rect, bool animated);

    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool bounce) { m_alwaysBounceVertical = bounce; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool bounce) { m_alwaysBounceHorizontal = bounce; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalScrollIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalScrollIndicator = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalScrollIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalScrollIndicator = shows; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    // Whether the content can move along an axis: it is larger than the bounds, or it always bounces.
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    // Zooming scales the frame size of the view to zoom, and the content size with it: the view lays out its
    // own subviews for its new size. The view comes from viewForZooming, else from the delegate; without one
    // the scale stays 1. setZoomScale keeps the visible centre where it was; a pinch of two fingers zooms
    // about the point between them when the maximum scale lies above the minimum.
    std::function<std::shared_ptr<View>()> viewForZooming;
    std::shared_ptr<View> zoomingView() const;
    bool isZoomable() const;
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale);
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale, bool animated = false);
    // Zooms so that the rectangle (in the zoom view's unzoomed coordinates) fills the view as far as the
    // limits allow, and shows its centre as near the middle as the content allows.
    void zoomToRect(const Rect& rect, bool animated);
    // With bouncesZoom a pinch may go past the limits, meeting more resistance the further it goes, and the
    // scale springs back into them when the fingers lift.
    bool bouncesZoom() const { return m_bouncesZoom; }
    void setBouncesZoom(bool bounces) { m_bouncesZoom = bounces; }
    bool isZooming() const { return m_zooming; }

    // Pull-to-refresh header and load-more footer. The scroll view owns them as subviews: the header sits
    // above the content (it turns vertical bouncing on), the footer below it (it adds its height to the
    // bottom inset). Passing null removes them.
    std::shared_ptr<RefreshControl> refreshHeader() const { return m_refreshHeader; }
    void setRefreshHeader(std::shared_ptr<RefreshControl> header);
    std::shared_ptr<LoadMoreFooter> loadMoreFooter() const { return m_loadMoreFooter; }
    void setLoadMoreFooter(std::shared_ptr<LoadMoreFooter> footer);

    // Says that loading the content failed, with the page's failure text, and what loads it again. With no
    // items shown a failure view (the text and "重新加载") stands below the content's header; with items,
    // the load-more footer, when there is one, says the failure and loads again when tapped. A retry, or
    // hideLoadFailure once the content has come, takes the failure away.
    void showLoadFailure(const std::string& text, std::function<void()> retry);
    void hideLoadFailure();
    bool showsLoadFailure() const { return m_loadFailureShown; }
    // Says that the content is being asked for: while no items are shown, the text stands in their place
    // (without a button). A failure (showLoadFailure) or the content coming (hideLoadFailure) ends it.
    void showLoading(const std::string& text);
    bool showsLoading() const { return m_loadingShown; }
    std::shared_ptr<LoadFailureView> loadFailureView() const { return m_loadFailureView; }

    std::shared_ptr<GestureRecognizer> panGestureRecognizer() const;
    std::shared_ptr<GestureRecognizer> pinchGestureRecognizer() const;

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;
    // Arrows move by a line (40 points, a wheel step), Page Up and Page Down (and Space) by the height less a
    // line, Home and End to the ends. A scroll view that pages, or cannot move along the key's axis, passes.
    bool keyDown(Key key) override;

protected:
    enum class Axis { Horizontal, Vertical };

    // Whether this scroll view takes a drag that has moved by translation (window points) since the touch
    // began on the touched view. Only the innermost scroll view that claims a drag along its main axis gets it.
    virtual bool claimsDrag(Point translation, View* touched);
    // Whether a drag that starts on the touched view may move this scroll view at all.
    virtual bool allowsDragFrom(const View* touched) const { return true; }
    // Called when this scroll view got a drag. Returning false keeps the content still (the subclass
    // used the gesture itself), but the touch stays taken from the touched view.
    virtual bool willScrollForDrag(Point translation, View* touched) { return true; }

    // Hooks for subclasses, called before the delegate hears of the same.
    virtual void didScroll() { }
    virtual void didBeginDragging() { }
    virtual void didEndDecelerating() { }
    virtual void contentSizeDidChange() { }
    // Whether the content holds no items below its header: a failure then shows in their place.
    virtual bool showsNoItems() const { return m_contentSize.height <= 0; }

private:
    friend class ScrollViewPanRecognizer;
    friend class ScrollViewPinchRecognizer;

    bool canScroll(Axis axis) const;
    bool isDragTakenBy(Point translation, View* touched);
    void beginDrag();
    void dragBy(Point translation);
    void endDrag();
    void finishDeceleration();
    void notifyDidScroll();
    void layoutAccessoryViews();
    // Sets the scale as it is, keeping the content point under anchor (bounds coordinates) where it is on
    // screen. False when there is no view to zoom.
    bool applyZoom(double scale, Point anchor);
    void finishZooming();
    void pinched();
    double pageWidth() const { return bounds().width(); }
    double pageHeight() const { return bounds().height(); }

    std::weak_ptr<ScrollViewDelegate> m_delegate;
    Size m_contentSize;
    Size m_unzoomedContentSize;
    EdgeInsets m_contentInset;
    bool m_pagingEnabled { false };
    bool m_bounces { true };
    bool m_alwaysBounceVertical { false };
    bool m_alwaysBounceHorizontal { false };
    bool m_scrollEnabled { true };
    bool m_showsHorizontalScrollIndicator { true };
    bool m_showsVerticalScrollIndicator { true };
    bool m_scrollsToTop { true };

    bool m_dragging { false };
    bool m_decelerating { false };
    int m_decelerationGeneration { 0 };
    Point m_dragStartOffset;
    Point m_lastTranslation;

    double m_minimumZoomScale { 1 };
    double m_maximumZoomScale { 1 };
    double m_zoomScale { 1 };
    bool m_bouncesZoom { true };
    bool m_zooming { false };
    double m_pinchStartScale { 1 };
    std::weak_ptr<View> m_zoomView;
    Size m_unzoomedViewSize;

    std::shared_ptr<RefreshControl> m_refreshHeader;
    std::shared_ptr<LoadMoreFooter> m_loadMoreFooter;
    std::shared_ptr<LoadFailureView> m_loadFailureView;
    bool m_loadFailureShown { false };
    bool m_loadingShown { false };
    std::shared_ptr<ScrollViewPanRecognizer> m_pan;
    std::shared_ptr<ScrollViewPinchRecognizer> m_pinch;
};

// Whether a touch on hit, inside a cell or page, belongs to hit itself rather than to container: controls
// and views with gesture recognisers (and their subviews) keep their touches.
bool viewHandlesOwnTouches(const View& hit, const View& container);

// Adds the views (nulls skipped) that aren't yet subviews of parent, each above the one before it in the
// list. A view can't add subviews in its constructor, as it isn't held by a shared pointer yet: views that
// make their parts there attach them with this once they are.
void attachSubviewsInOrder(View& parent, const std::vector<std::shared_ptr<View>>& ordered);

}
