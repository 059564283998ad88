/*
 * Tests ScrollView dragging limits, delegate callbacks, the hand-off of a touch from a button to a
 * drag, nested scroll views along the finger's direction, and zoom-scale clamping. Touches are
 * sent through the scrolltest helpers to a window holding one 375×667 scroll view. Cases in a loop
 * share that view, so each case resets its offset and other settings first.
 */
#include "platform/ui/ScrollView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/ui/ScrollTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using scrolltest::drag;

namespace {

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override { window->addSubview(scroll); }

    testsupport::TestHome home;
    std::shared_ptr<Window> window = make<Window>();
    std::shared_ptr<ScrollView> scroll = make<ScrollView>(Rect(0, 0, 375, 667));
};

struct RecordingDelegate : ScrollViewDelegate {
    std::vector<std::string> calls;
    int zooms { 0 };

    // Drops a call equal to the previous one, so a run of scroll events is logged as one "scroll".
    void note(const std::string& call)
    {
        if (calls.empty() || calls.back() != call)
            calls.push_back(call);
    }
    void scrollViewDidScroll(ScrollView&) override { note("scroll"); }
    void scrollViewWillBeginDragging(ScrollView&) override { note("willBeginDragging"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override
    {
        note(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { note("didEndDecelerating"); }
    void scrollViewDidZoom(ScrollView&) override { ++zooms; }
};

TEST_F(ScrollViewTest, DragMovesOffsetOppositeToFingerWithinRange)
{
    struct Case {
        const char* name;
        Size content;
        EdgeInsets inset;
        bool bounces;
        bool enabled;
        double fingerDy;
        double whileDragging;
        double afterRelease;
    };
    // The view is 667 tall, so 1000 of content allows at most 333, and a 44 bottom inset makes
    // that 377. With bouncing, the offset follows the finger past either end (−100, 400) and
    // returns on release. Content shorter than the view cannot move.
    const Case cases[] = {
        { "follows the finger", { 375, 2000 }, {}, false, true, -300, 300, 300 },
        { "stops at the end", { 375, 1000 }, {}, false, true, -500, 333, 333 },
        { "stops at the top", { 375, 1000 }, {}, false, true, 200, 0, 0 },
        { "reaches into the top inset", { 375, 1000 }, { 64, 0, 0, 0 }, false, true, 200, -64, -64 },
        { "reaches into the bottom inset", { 375, 1000 }, { 0, 0, 44, 0 }, false, true, -500, 377, 377 },
        { "bounces past the top and back", { 375, 1000 }, {}, true, true, 100, -100, 0 },
        { "bounces past the end and back", { 375, 1000 }, {}, true, true, -400, 400, 333 },
        { "short content stays", { 375, 300 }, {}, true, true, -200, 0, 0 },
        { "disabled scrolling stays", { 375, 2000 }, {}, true, false, -200, 0, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset({ 0, 0 });
        scroll->setContentSize(c.content);
        scroll->setContentInset(c.inset);
        scroll->setBounces(c.bounces);
        scroll->setScrollEnabled(c.enabled);

        // The finger is left down so the offset can be read mid-drag.
        drag(*window, { 187, 400 }, { 187, 400 + c.fingerDy }, false);
        EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.whileDragging);
        window->sendTouchEnded(scrolltest::touchAt({ 187, 400 + c.fingerDy }));
        View::finishAllAnimations();
        EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.afterRelease);
        EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 0);
        EXPECT_FALSE(scroll->isDragging());
    }
}

TEST_F(ScrollViewTest, DelegateHearsDragThenBounceBackOnTheClock)
{
    // The clock is set to a fixed time, so the 300 ms advance below is measured from a known
    // start.
    foundation::Clock::setNow(foundation::Clock::TimePoint {} + std::chrono::hours(1000));
    auto delegate = std::make_shared<RecordingDelegate>();
    scroll->setDelegate(delegate);
    scroll->setContentSize({ 375, 2000 });

    drag(*window, { 187, 400 }, { 187, 300 });
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "willBeginDragging", "scroll", "didEndDragging" }));

    delegate->calls.clear();
    // Dragging down 200 from an offset of 100 pulls past the top. The offset already reads 0, but
    // the bounce back still counts as decelerating. Only after 300 ms and one run-loop turn is the
    // end of deceleration reported.
    drag(*window, { 187, 300 }, { 187, 500 });
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(delegate->calls,
        (std::vector<std::string> { "willBeginDragging", "scroll", "didEndDragging(decelerate)", "scroll" }));
    EXPECT_TRUE(scroll->isDecelerating());

    foundation::Clock::advance(std::chrono::milliseconds(300));
    foundation::RunLoop::main().runOnce();
    EXPECT_EQ(delegate->calls.back(), "didEndDecelerating");
    EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollViewTest, ButtonKeepsSmallMovesAndLosesTheTouchToADrag)
{
    struct Case {
        double fingerDy;
        int upInside;
        int cancelled;
        double offset;
    };
    // Moves of 5 and 10 points stay with the button and end in a touch-up-inside. A 30-point move
    // goes to the drag, cancels the button and scrolls by 30.
    const Case cases[] = {
        { -5, 1, 0, 0 },
        { -10, 1, 0, 0 },
        { -30, 0, 1, 30 },
    };
    scroll->setContentSize({ 375, 2000 });
    auto button = Button::make(Rect(100, 300, 100, 44));
    scroll->addSubview(button);
    for (auto& c : cases) {
        SCOPED_TRACE(c.fingerDy);
        scroll->setContentOffset({ 0, 0 });
        int upInside = 0;
        int cancelled = 0;
        // Old actions are removed because each case's handlers capture that iteration's counters.
        button->removeAllActions();
        button->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++upInside; });
        button->addAction(ControlEvent::TouchCancel, [&](Control&) { ++cancelled; });

        drag(*window, { 150, 322 }, { 150, 322 + c.fingerDy });
        View::finishAllAnimations();
        EXPECT_EQ(upInside, c.upInside);
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.offset);
    }
}

TEST_F(ScrollViewTest, InnermostScrollViewAlongTheFingerTakesTheDrag)
{
    scroll->setContentSize({ 375, 2000 });
    auto inner = make<ScrollView>(Rect(0, 100, 375, 200));
    inner->setContentSize({ 375 * 3, 200 });
    scroll->addSubview(inner);

    struct Case {
        const char* name;
        Point finger;
        Point outerOffset;
        Point innerOffset;
    };
    // The finger starts inside the inner view, which has room to scroll only sideways (1125 by 200
    // in a 375 by 200 frame). So a sideways drag moves it, and an up-and-down drag goes to the
    // outer view.
    const Case cases[] = {
        { "sideways moves the inner one", { -100, 20 }, { 0, 0 }, { 100, 0 } },
        { "up and down moves the outer one", { 20, -100 }, { 0, 100 }, { 0, 0 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset({ 0, 0 });
        inner->setContentOffset({ 0, 0 });
        drag(*window, { 187, 200 }, { 187 + c.finger.x, 200 + c.finger.y });
        View::finishAllAnimations();
        EXPECT_EQ(scroll->contentOffset(), c.outerOffset);
        EXPECT_EQ(inner->contentOffset(), c.innerOffset);
    }
}

TEST_F(ScrollViewTest, ZoomScaleIsClampedAndScalesTheViewAndContent)
{
    struct Case {
        double minimum;
        double maximum;
        double requested;
        double scale;
    };
    // The requested scale is kept within the limits: 5 becomes 3, and 0.1 becomes 0.5. With
    // minimum equal to maximum it stays at 1, which also fires no zoom callback.
    const Case cases[] = {
        { 1, 3, 2, 2 },
        { 1, 3, 5, 3 },
        { 0.5, 3, 0.1, 0.5 },
        { 1, 1, 2, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " asked " << c.requested);
        auto zoomed = make<ScrollView>(Rect(0, 0, 300, 200));
        auto delegate = std::make_shared<RecordingDelegate>();
        zoomed->setDelegate(delegate);
        auto picture = make<View>(Rect(0, 0, 300, 200));
        zoomed->addSubview(picture);
        zoomed->setContentSize({ 300, 200 });
        // The view to zoom comes from this callback here instead of a delegate method.
        zoomed->viewForZooming = [picture] { return picture; };
        zoomed->setMinimumZoomScale(c.minimum);
        zoomed->setMaximumZoomScale(c.maximum);

        zoomed->setZoomScale(c.requested);
        EXPECT_DOUBLE_EQ(zoomed->zoomScale(), c.scale);
        EXPECT_EQ(picture->frame(), Rect(0, 0, 300 * c.scale, 200 * c.scale));
        EXPECT_EQ(zoomed->contentSize(), (Size { 300 * c.scale, 200 * c.scale }));
        EXPECT_EQ(delegate->zooms, c.scale == 1 ? 0 : 1);
        // The centre of the view stays on the same point of the picture.
        if (c.scale >= 1) {
            // At scale 2 the view's centre (150, 100) maps to (300, 200) in the content, so the
            // offset is (150, 100).
            EXPECT_EQ(zoomed->contentOffset(), (Point { 150 * c.scale - 150, 100 * c.scale - 100 }));
        }

        zoomed->setZoomScale(1);
        EXPECT_EQ(picture->frame(), Rect(0, 0, 300, 200));
    }
}

TEST_F(ScrollViewTest, ZoomNeedsAViewAndFollowsNarrowedLimits)
{
    scroll->setMaximumZoomScale(4);
    scroll->setZoomScale(2);
    // With no view to zoom yet, the scale stays 1 even though the maximum allows 2.
    EXPECT_EQ(scroll->zoomScale(), 1);

    auto picture = make<View>(Rect(0, 0, 375, 667));
    scroll->addSubview(picture);
    scroll->setContentSize({ 375, 667 });
    scroll->viewForZooming = [picture] { return picture; };
    scroll->setZoomScale(4);
    // Lowering the maximum pulls the current scale of 4 down to 2, and the picture's size follows
    // to 750 by 1334.
    scroll->setMaximumZoomScale(2);
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(picture->frame().size, (Size { 750, 1334 }));
}

}
