/*
 * Tests gesture recognisers, scroll-view zooming and transformed painting by sending synthetic
 * touches to a Window and checking what recognisers, scroll views and snapshots report. Free
 * helpers build one- or two-finger touches, drive a pinch along a horizontal line, and tap.
 * GestureTest owns a window with an area view, and its watched helper attaches a recogniser that
 * logs every action as its state name, plus the scale for pinches. TapTest, ZoomTest and
 * TransformPaintTest add their own views on top. Most tests loop over cases on one fixture, so
 * each case resets whatever it changes before it runs.
 */
#include "platform/foundation/Clock.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Builds a touch from its first point, the current clock time, the tap count and an optional
// second point; with no second point it is a one-finger touch.
Touch fingers(Point first, std::optional<Point> second = {}, int taps = 1)
{
    return { first, foundation::Clock::now(), taps, second };
}

// Two fingers on a horizontal line through centre, from apart to apart in even steps; lifted unless asked.
// shift moves the point between them by that much over the pinch.
void pinch(Window& window, Point centre, double from, double to, bool lift = true, Point shift = {}, int steps = 4)
{
    // Gives the two fingers at progress t from 0 to 1: their distance goes linearly from `from` to
    // `to` and their middle moves by shift·t. For centre (187, 300), 100 to 200 and t = 0.5, the
    // distance is 150, so the fingers sit at x 112 and 262.
    auto at = [&](double t) {
        double half = (from + (to - from) * t) / 2;
        Point middle { centre.x + shift.x * t, centre.y + shift.y * t };
        return fingers({ middle.x - half, middle.y }, Point { middle.x + half, middle.y });
    };
    // The begin is at the start distance, which a pinch takes as scale 1. The steps moves that
    // follow land at step/steps, so with 4 steps from 100 to 200 the distances are 125, 150, 175
    // and 200. The end repeats the last position.
    window.sendTouchBegan(at(0));
    for (int step = 1; step <= steps; ++step)
        window.sendTouchMoved(at(static_cast<double>(step) / steps));
    if (lift)
        window.sendTouchEnded(at(1));
}

// A tapsWhenLifted of 0 reuses taps for the lift. Any other value lets the lift carry a different
// count than the press.
void tapAt(Window& window, Point point, int taps = 1, int tapsWhenLifted = 0)
{
    window.sendTouchBegan(fingers(point, {}, taps));
    window.sendTouchEnded(fingers(point, {}, tapsWhenLifted ? tapsWhenLifted : taps));
}

// Gives the word each state is logged under. The trailing "?" is only reached by a value outside
// the listed states.
const char* nameOf(GestureRecognizer::State state)
{
    switch (state) {
    case GestureRecognizer::State::Possible:
        return "possible";
    case GestureRecognizer::State::Began:
        return "began";
    case GestureRecognizer::State::Changed:
        return "changed";
    case GestureRecognizer::State::Ended:
        return "ended";
    case GestureRecognizer::State::Cancelled:
        return "cancelled";
    case GestureRecognizer::State::Failed:
        return "failed";
    }
    return "?";
}

// Members are built in declaration order, so the harness is given the window only after the window
// exists. The area spans y 100 to 500 of the window, which places window points inside it 100
// lower than in its own coordinates.
class GestureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->makeKeyAndVisible();
        window->addSubview(area);
    }

    // Every action of the recogniser by state, as "began 1.20" (scale to two places for pinches).
    template<class R>
    std::shared_ptr<R> watched(std::vector<std::string>& log, const std::shared_ptr<View>& on)
    {
        auto recognizer = std::make_shared<R>();
        // The action keeps a reference to the caller's log, so the recogniser must be removed, or
        // the test must end, before that vector goes away. The case loops remove it at the end of
        // each iteration for this reason.
        recognizer->onAction = [&log](GestureRecognizer& r) {
            std::string entry = nameOf(r.state());
            // Only pinch recognisers append a scale. It is rounded to two places after a space, so
            // a scale of 1.25 reached on the first move logs "began 1.25".
            if (auto* pinch = dynamic_cast<PinchGestureRecognizer*>(&r)) {
                char scale[16];
                std::snprintf(scale, sizeof scale, " %.2f", pinch->scale());
                entry += scale;
            }
            log.push_back(entry);
        };
        on->addGestureRecognizer(recognizer);
        return recognizer;
    }

    testsupport::TestHome home;
    std::shared_ptr<Window> window = make<Window>();
    std::shared_ptr<View> area = make<View>(Rect(0, 100, 375, 400));
    testsupport::UiHarness harness { window };
};

using PinchTest = GestureTest;

// Scale is the current finger distance over the distance when both fingers came down. Apart:
// 125/100 gives 1.25 up to 200/100 gives 2.00. Together: 180/200 gives 0.90 down to 120/200 gives
// 0.60. The end repeats the last scale.
TEST_F(PinchTest, ScaleIsTheFingersDistanceOverTheirFirstDistance)
{
    struct Case {
        const char* name;
        double from;
        double to;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        { "apart", 100, 200, { "began 1.25", "changed 1.50", "changed 1.75", "changed 2.00", "ended 2.00" } },
        { "together", 200, 120, { "began 0.90", "changed 0.80", "changed 0.70", "changed 0.60", "ended 0.60" } },
        // Less than a point of change is a resting hand, not a pinch.
        { "still", 100, 100.8, {} },
    };
    // Each case adds a fresh recogniser and removes it afterwards, so no state or log carries into
    // the next case.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        auto recognizer = watched<PinchGestureRecognizer>(log, area);
        pinch(*window, { 187, 300 }, c.from, c.to);
        EXPECT_EQ(log, c.actions);
        // A case with no actions must leave the recogniser Failed, as the 0.8-point "still" case
        // does. Any other case must leave it Ended.
        EXPECT_EQ(recognizer->state(),
            c.actions.empty() ? GestureRecognizer::State::Failed : GestureRecognizer::State::Ended);
        area->removeGestureRecognizer(recognizer);
    }
}

TEST_F(PinchTest, TheLocationIsBetweenTheFingers)
{
    std::vector<std::string> log;
    auto recognizer = watched<PinchGestureRecognizer>(log, area);
    // The pinch is centred at window (150, 300). The area starts 100 lower in the window, so the
    // midpoint reads (150, 200) in the area. The fingers stay down so the location is read
    // mid-pinch, and the end below lifts them at distance 160, which puts them at x 70 and 230.
    pinch(*window, { 150, 300 }, 100, 160, false);
    EXPECT_EQ(recognizer->locationInView(area.get()), (Point { 150, 200 }));
    window->sendTouchEnded(fingers({ 70, 300 }, Point { 230, 300 }));
}

TEST_F(PinchTest, OneFingerNeverPinchesAndASecondFingerStartsTheCount)
{
    std::vector<std::string> log;
    auto recognizer = watched<PinchGestureRecognizer>(log, area);
    window->sendTouchBegan(fingers({ 100, 300 }));
    window->sendTouchMoved(fingers({ 150, 300 }));
    EXPECT_TRUE(log.empty());
    // The second finger lands 100 points away: that distance is the start.
    window->sendTouchMoved(fingers({ 150, 300 }, Point { 250, 300 }));
    // The distance grows from 100 to 150, so the first action is "began 1.50".
    window->sendTouchMoved(fingers({ 150, 300 }, Point { 300, 300 }));
    // Lifting it ends the pinch though the first finger stays.
    window->sendTouchMoved(fingers({ 150, 300 }));
    // The second finger returns 160 points away, but the expected log ends at "ended 1.50": a
    // finger coming back to the same touch does not begin a new pinch.
    window->sendTouchMoved(fingers({ 140, 300 }, Point { 300, 300 }));
    window->sendTouchEnded(fingers({ 140, 300 }));
    EXPECT_EQ(log, (std::vector<std::string> { "began 1.50", "ended 1.50" }));

    log.clear();
    // A later one-finger touch, down and up, logs nothing and leaves the recogniser Failed.
    window->sendTouchBegan(fingers({ 100, 300 }));
    window->sendTouchEnded(fingers({ 100, 300 }));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(recognizer->state(), GestureRecognizer::State::Failed);
}

// A paging scroll view under a pinch whose fingers drift sideways: the drag would page it.
TEST_F(PinchTest, APinchThatDeclinesDragsKeepsTheScrollViewStill)
{
    struct Case {
        const char* name;
        bool declinesPans;
        bool scrolls;
    };
    const Case cases[] = {
        { "declines pans", true, false },
        { "goes with anything", false, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pages = make<ScrollView>(Rect(0, 100, 375, 400));
        pages->setPagingEnabled(true);
        pages->setContentSize({ 375 * 3, 400 });
        window->addSubview(pages);
        std::vector<std::string> log;
        auto recognizer = watched<PinchGestureRecognizer>(log, pages);
        if (c.declinesPans) {
            // The predicate agrees to run together with every recogniser except a pan. A pinch
            // that declines a pan keeps the scroll view's drag from moving the pages.
            recognizer->shouldRecognizeSimultaneouslyWith
                = [](const GestureRecognizer& other) { return !dynamic_cast<const PanGestureRecognizer*>(&other); };
        }
        // Small steps, so that the fingers part by more than a point before they have moved 10 together.
        pinch(*window, { 250, 300 }, 100, 200, false, { -60, 0 }, 8);
        // With the pan declined, the offset stays at 0 and no drag is reported. Without the
        // predicate, the sideways drift drags the pages. Either way the pinch still ends at 2.00.
        EXPECT_EQ(pages->contentOffset().x != 0, c.scrolls);
        EXPECT_EQ(pages->isDragging(), c.scrolls);
        window->sendTouchEnded(fingers({ 90, 300 }, Point { 290, 300 }));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "ended 2.00");
        // Each case adds its own paging scroll view, so the old one is taken out before the next
        // case.
        pages->removeFromSuperview();
    }
}

TEST_F(PinchTest, ADragThatBeganFirstKeepsAPinchThatDeclinesItFromBeginning)
{
    auto pages = make<ScrollView>(Rect(0, 100, 375, 400));
    pages->setContentSize({ 375 * 3, 400 });
    window->addSubview(pages);
    std::vector<std::string> log;
    auto recognizer = watched<PinchGestureRecognizer>(log, pages);
    recognizer->shouldRecognizeSimultaneouslyWith
        = [](const GestureRecognizer& other) { return !dynamic_cast<const PanGestureRecognizer*>(&other); };

    // One finger moves 50 points first, so the scroll view's pan has already begun. The second
    // finger then lands 100 away and moves to 150 away, which would be scale 1.5. The pinch,
    // declining that pan, never begins and ends Failed.
    window->sendTouchBegan(fingers({ 300, 300 }));
    window->sendTouchMoved(fingers({ 250, 300 }));
    ASSERT_TRUE(pages->isDragging());
    window->sendTouchMoved(fingers({ 250, 300 }, Point { 150, 300 }));
    window->sendTouchMoved(fingers({ 250, 300 }, Point { 100, 300 }));
    window->sendTouchEnded(fingers({ 250, 300 }, Point { 100, 300 }));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(recognizer->state(), GestureRecognizer::State::Failed);
}

// A host may lose a finger's lifting (a window that lost the pointer); the drag of that touch must not keep
// later pinches from beginning.
TEST_F(PinchTest, ADragWhoseEndNeverCameDoesNotBlockTheNextPinch)
{
    auto pages = make<ScrollView>(Rect(0, 100, 375, 400));
    pages->setContentSize({ 375 * 3, 400 });
    window->addSubview(pages);
    std::vector<std::string> log;
    auto recognizer = watched<PinchGestureRecognizer>(log, pages);
    recognizer->shouldRecognizeSimultaneouslyWith
        = [](const GestureRecognizer& other) { return !dynamic_cast<const PanGestureRecognizer*>(&other); };

    // The lost drag was on another list, whose recognisers take no part in the pinch's touch.
    auto list = make<ScrollView>(Rect(0, 520, 375, 140));
    list->setContentSize({ 375 * 3, 140 });
    window->addSubview(list);
    window->sendTouchBegan(fingers({ 300, 600 }));
    window->sendTouchMoved(fingers({ 250, 600 }));
    // This confirms the list's pan is still in progress when the pinch starts on the pages.
    ASSERT_EQ(list->panGestureRecognizer()->state(), GestureRecognizer::State::Began);
    // 100 to 150 gives the expected final scale of 1.50.
    pinch(*window, { 187, 300 }, 100, 150);
    ASSERT_FALSE(log.empty()) << "the pinch never began";
    EXPECT_EQ(log.back(), "ended 1.50");
}

// A single tap on the area waits for a double tap on the picture inside it to fail.
class TapTest : public GestureTest {
protected:
    // The picture sits at (50, 50) in the area, so it covers window x 50 to 250 and y 150 to 350.
    // The single tap on the area may only fire once the double tap on the picture has failed.
    void SetUp() override
    {
        GestureTest::SetUp();
        area->addSubview(picture);
        doubleTap = watched<TapGestureRecognizer>(doubles, picture);
        doubleTap->numberOfTapsRequired = 2;
        singleTap = watched<TapGestureRecognizer>(singles, area);
        singleTap->requireGestureRecognizerToFail(doubleTap);
    }

    std::shared_ptr<View> picture = make<View>(Rect(50, 50, 200, 200));
    std::vector<std::string> singles;
    std::vector<std::string> doubles;
    std::shared_ptr<TapGestureRecognizer> singleTap;
    std::shared_ptr<TapGestureRecognizer> doubleTap;
};

TEST_F(TapTest, ASingleTapWaitsForTheDoubleTapToFail)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        size_t singles;
        size_t doubles;
    };
    // (150, 250) in the window falls inside the picture.
    const Point onPicture { 150, 250 };
    const Case cases[] = {
        { "one tap, then the interval passes",
            [&] {
                tapAt(*window, onPicture);
                // No single tap after 0.45 s but one after 0.55 s puts the double tap's waiting
                // time between those two values.
                harness.advanceClock(0.45);
                EXPECT_TRUE(singles.empty()) << "fired before the double tap failed";
                harness.advanceClock(0.1);
            },
            1, 0 },
        { "two quick taps",
            [&] {
                tapAt(*window, onPicture, 1);
                harness.advanceClock(0.2);
                tapAt(*window, onPicture, 2);
                harness.advanceClock(1);
            },
            0, 1 },
        // A desktop window counts the clicks when the button goes down and says 1 when it comes up.
        { "second tap counted only on the way down",
            [&] {
                tapAt(*window, onPicture, 1);
                // The second press carries 2 taps and its lift says 1. The press alone is enough
                // for the double tap.
                tapAt(*window, onPicture, 2, 1);
                harness.advanceClock(1);
            },
            0, 1 },
        { "two slow taps are two single taps",
            [&] {
                tapAt(*window, onPicture, 1);
                harness.advanceClock(0.6);
                tapAt(*window, onPicture, 1);
                harness.advanceClock(0.6);
            },
            2, 0 },
        { "a second touch counted as new fails the double tap at once",
            [&] {
                tapAt(*window, onPicture, 1);
                // A press counted as a first tap fails the pending double tap at once. The first
                // single tap is therefore already logged before this touch lifts, and the second
                // one follows after the wait.
                window->sendTouchBegan(fingers(onPicture));
                EXPECT_EQ(singles.size(), 1u);
                window->sendTouchEnded(fingers(onPicture));
                harness.advanceClock(0.6);
            },
            2, 0 },
        { "a tap beside the picture has nothing to wait for",
            [&] {
                // (300, 450) is inside the area but beside the picture, so the single tap fires
                // without the clock moving.
                tapAt(*window, { 300, 450 });
            },
            1, 0 },
        { "a finger that moves is no tap",
            [&] {
                window->sendTouchBegan(fingers(onPicture));
                // A 30-point move before lifting makes this touch neither kind of tap.
                window->sendTouchMoved(fingers({ onPicture.x + 30, onPicture.y }));
                window->sendTouchEnded(fingers({ onPicture.x + 30, onPicture.y }));
                harness.advanceClock(1);
            },
            0, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        singles.clear();
        doubles.clear();
        c.act();
        EXPECT_EQ(singles.size(), c.singles);
        EXPECT_EQ(doubles.size(), c.doubles);
        // Advancing a second lets any pending wait finish, so it cannot fire into the next case's
        // cleared logs.
        harness.advanceClock(1);
    }
}

TEST_F(TapTest, ARemovedRecogniserTakesNoMoreTouches)
{
    area->removeGestureRecognizer(singleTap);
    EXPECT_EQ(singleTap->view(), nullptr);
    // The single tap was the area's only recogniser. The double tap stays on the picture.
    EXPECT_TRUE(area->gestureRecognizers().empty());
    tapAt(*window, { 300, 450 });
    harness.advanceClock(1);
    EXPECT_TRUE(singles.empty());
}

// The zoom view: a 300 x 200 picture in a 300 x 200 scroll view at (0, 100), zoomable from 1 to 4.
class ZoomTest : public ::testing::Test {
protected:
    // The delegate hands out `zoomed` as the view to zoom, so setting it to null makes the scroll
    // view not zoomable. It counts zoom callbacks and keeps the scale of each zoom end, in order.
    struct Delegate : ScrollViewDelegate {
        std::shared_ptr<View> zoomed;
        int zooms { 0 };
        std::vector<double> endedAt;
        std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
        void scrollViewDidZoom(ScrollView&) override { ++zooms; }
        void scrollViewDidEndZooming(ScrollView&, View*, double scale) override { endedAt.push_back(scale); }
    };

    void SetUp() override
    {
        window->makeKeyAndVisible();
        window->addSubview(scroll);
        scroll->addSubview(picture);
        scroll->setContentSize({ 300, 200 });
        delegate->zoomed = picture;
        scroll->setDelegate(delegate);
        scroll->setMaximumZoomScale(4);
    }

    // Where a point of the picture (unzoomed) is on screen.
    Point onScreen(Point inPicture) const
    {
        // Maps a picture point to the window. It scales by the zoom, subtracts the content offset,
        // and adds 100 for the scroll view's top. At scale 1 with no offset, (100, 50) maps to
        // (100, 150).
        double scale = scroll->zoomScale();
        return { inPicture.x * scale - scroll->contentOffset().x,
            100 + inPicture.y * scale - scroll->contentOffset().y };
    }

    testsupport::TestHome home;
    std::shared_ptr<Window> window = make<Window>();
    std::shared_ptr<ScrollView> scroll = make<ScrollView>(Rect(0, 100, 300, 200));
    std::shared_ptr<View> picture = make<View>(Rect(0, 0, 300, 200));
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(ZoomTest, TheDelegateNamesTheViewToZoom)
{
    // A zoom without animation reports its end at once, with scale 2.
    scroll->setZoomScale(2);
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(picture->frame().size, (Size { 600, 400 }));
    EXPECT_EQ(delegate->endedAt, (std::vector<double> { 2 }));

    delegate->zoomed = nullptr;
    EXPECT_FALSE(scroll->isZoomable());
    // With no view to zoom, the request is ignored and the scale stays 2.
    scroll->setZoomScale(3);
    EXPECT_EQ(scroll->zoomScale(), 2);
}

TEST_F(ZoomTest, ZoomToRectFillsTheViewWithTheRectWithinTheLimits)
{
    struct Case {
        const char* name;
        Rect rect;
        double scale;
        Point offset;
    };
    // The expected values follow from the scale being the smaller of 300/width and 200/height,
    // kept between 1 and 4. The rect's centre times the scale, less half the view (150, 100),
    // gives the offset, which is then kept inside the content. For the middle quarter: min(4, 4) =
    // 4, and (150, 100)·4 − (150, 100) = (450, 300). For the top-left 100×100: min(3, 2) = 2, and
    // (50, 50)·2 − (150, 100) = (−50, 0), which is kept at (0, 0).
    const Case cases[] = {
        { "a quarter in the middle", { 112.5, 75, 75, 50 }, 4, { 450, 300 } },
        { "at the top left: the offset stops at the edge", { 0, 0, 100, 100 }, 2, { 0, 0 } },
        { "a square uses the tighter side", { 100, 50, 100, 100 }, 2, { 150, 100 } },
        { "smaller than the maximum allows", { 145, 95, 10, 10 }, 4, { 450, 300 } },
        { "larger than the view", { 0, 0, 600, 400 }, 1, { 0, 0 } },
        { "no area", { 100, 100, 0, 0 }, 1, { 0, 0 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scale and offset are reset before each case because all cases share one scroll view.
        scroll->setZoomScale(1);
        scroll->setContentOffset({ 0, 0 });
        scroll->zoomToRect(c.rect, false);
        EXPECT_EQ(scroll->zoomScale(), c.scale);
        EXPECT_EQ(scroll->contentOffset(), c.offset);
    }
}

TEST_F(ZoomTest, AnAnimatedZoomEndsWhenTheAnimationDoes)
{
    // The scale reads 4 right away, but the zoom's end is only reported once the animation
    // finishes.
    scroll->zoomToRect({ 112.5, 75, 75, 50 }, true);
    EXPECT_EQ(scroll->zoomScale(), 4);
    EXPECT_TRUE(delegate->endedAt.empty());
    View::finishAllAnimations();
    EXPECT_EQ(delegate->endedAt, (std::vector<double> { 4 }));

    scroll->setZoomScale(1, true);
    EXPECT_EQ(delegate->endedAt.size(), 1u);
    View::finishAllAnimations();
    EXPECT_EQ(delegate->endedAt, (std::vector<double> { 4, 1 }));
}

TEST_F(ZoomTest, APinchZoomsAboutThePointBetweenTheFingers)
{
    // The fingers rest on the picture's point (100, 50), which is at (100, 150) on screen.
    Point held { 100, 50 };
    // The pinch goes from 60 to 120, so the scale is 2. Keeping the held point at (100, 150) on
    // screen needs an offset of (100, 50). The fingers stay down so isZooming can be read
    // mid-pinch. The lift is at distance 120 around x 100.
    pinch(*window, onScreen(held), 60, 120, false);
    EXPECT_TRUE(scroll->isZooming());
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(picture->frame().size, (Size { 600, 400 }));
    EXPECT_EQ(onScreen(held), (Point { 100, 150 }));
    EXPECT_TRUE(delegate->endedAt.empty());
    window->sendTouchEnded(fingers({ 40, 150 }, Point { 160, 150 }));
    EXPECT_FALSE(scroll->isZooming());
    EXPECT_EQ(delegate->endedAt, (std::vector<double> { 2 }));
}

TEST_F(ZoomTest, PinchingPastTheLimitsBouncesBackWhenTheFingersLift)
{
    struct Case {
        const char* name;
        bool bounces;
        double from;
        double to;
        double whilePinching;
        double settled;
    };
    // Past the maximum, a pinch of 8 (50 to 400) gives 4·√(8/4) ≈ 5.66. Below the minimum, a pinch
    // of 0.25 gives 1·√0.25 = 0.5. With bouncing off, the scale stops at 4.
    const Case cases[] = {
        // Past the limit the scale moves with the square root of the pinch.
        { "past the maximum", true, 50, 400, 4 * std::sqrt(2.0), 4 },
        { "below the minimum", true, 200, 50, 0.5, 1 },
        { "clamped without bouncing", false, 50, 400, 4, 4 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setZoomScale(1);
        // The log is cleared after the reset, so only the pinch's own zoom end is checked.
        delegate->endedAt.clear();
        scroll->setBouncesZoom(c.bounces);
        pinch(*window, { 150, 200 }, c.from, c.to, false);
        EXPECT_NEAR(scroll->zoomScale(), c.whilePinching, 1e-9);
        window->sendTouchEnded(fingers({ 150 - c.to / 2, 200 }, Point { 150 + c.to / 2, 200 }));
        // Lifting sets the settled scale at once. The end is reported only when the animation
        // finishes.
        EXPECT_DOUBLE_EQ(scroll->zoomScale(), c.settled);
        View::finishAllAnimations();
        EXPECT_EQ(delegate->endedAt, (std::vector<double> { c.settled }));
        // After settling, the offset equals its own clamped value, so no overshoot is left.
        EXPECT_EQ(scroll->contentOffset(), scroll->clampedContentOffset(scroll->contentOffset()));
    }
}

TEST_F(ZoomTest, AScrollViewWithNothingToZoomIgnoresPinches)
{
    struct Case {
        const char* name;
        bool hasView;
        double maximum;
    };
    const Case cases[] = {
        { "no view", false, 4 },
        { "limits that leave no room", true, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->zoomed = c.hasView ? picture : nullptr;
        // Both cases share the fixture. The second case keeps the picture but allows no zoom,
        // since minimum and maximum are both 1.
        scroll->setMaximumZoomScale(c.maximum);
        pinch(*window, { 150, 200 }, 50, 150);
        EXPECT_EQ(scroll->zoomScale(), 1);
        // The pinch here is the scroll view's own recogniser. It fails when there is nothing to
        // zoom, and no zoom callback is made.
        EXPECT_EQ(scroll->pinchGestureRecognizer()->state(), GestureRecognizer::State::Failed);
        EXPECT_EQ(delegate->zooms, 0);
    }
}

// A 40 x 40 red square at (80, 80) on white; scaled, it covers more (or less) around its centre (100, 100).
class TransformPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blue view is added after the square, so it is painted after it.
        root->setBackgroundColor(Color::whiteColor());
        square->setBackgroundColor(Color::redColor());
        root->addSubview(square);
        later->setBackgroundColor(Color::rgb(0, 0, 1));
        root->addSubview(later);
    }

    uint32_t pixelAt(const Image& image, Point point) const
    {
        // Pixels are stored row by row, so (x, y) is at y·width + x. `at` throws for a point
        // outside the image.
        return image.pixels().at(static_cast<size_t>(point.y) * image.pixelWidth() + static_cast<size_t>(point.x));
    }

    testsupport::TestHome home;
    std::shared_ptr<View> root = make<View>(Rect(0, 0, 200, 200));
    std::shared_ptr<View> square = make<View>(Rect(80, 80, 40, 40));
    std::shared_ptr<View> later = make<View>(Rect(0, 190, 10, 10));
};

TEST_F(TransformPaintTest, TheSquareIsPaintedScaledAboutItsCentre)
{
    constexpr uint32_t red = 0xFFFF0000;
    constexpr uint32_t white = 0xFFFFFFFF;
    constexpr uint32_t blue = 0xFF0000FF;
    struct Case {
        const char* name;
        Transform transform;
        // The pixel at (100, 100), the square's centre.
        uint32_t centre;
        uint32_t justOutside; // (78, 100): 2 points left of the square
        uint32_t nearEdge; // (85, 100): inside the square, near its left edge
        // (45, 100), 55 points left of the centre. Only the threefold width (120 wide, x 40 to
        // 160) reaches it.
        uint32_t farAway; // (45, 100)
    };
    // Scaling is about the centre (100, 100). Twice as large covers x 60 to 140, so x 78 and 85
    // are red. Half as large covers x 90 to 110, so both are white. A mirrored square covers the
    // same pixels. A zero or NaN scale paints nothing.
    const Case cases[] = {
        { "as it is", {}, red, white, red, white },
        { "twice as large", { 2, 2 }, red, red, red, white },
        { "half as large", { 0.5, 0.5 }, red, white, white, white },
        { "wider only", { 3, 1 }, red, red, red, red },
        { "mirrored", { -1, 1 }, red, white, red, white },
        { "scaled to nothing", { 0, 0 }, white, white, white, white },
        { "not a number", { std::nan(""), 1 }, white, white, white, white },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        square->setTransform(c.transform);
        // The transform changes only what is painted. The frame stays at its untransformed rect.
        EXPECT_EQ(square->frame(), Rect(80, 80, 40, 40));
        // A snapshot at scale 1 makes one pixel per point, so points index pixels directly.
        auto image = render::snapshot(*root, 1);
        EXPECT_EQ(pixelAt(image, { 100, 100 }), c.centre);
        EXPECT_EQ(pixelAt(image, { 78, 100 }), c.justOutside);
        EXPECT_EQ(pixelAt(image, { 85, 100 }), c.nearEdge);
        EXPECT_EQ(pixelAt(image, { 45, 100 }), c.farAway);
        // Whatever the scale, the views painted after it are unaffected.
        EXPECT_EQ(pixelAt(image, { 5, 195 }), blue);
    }
}

}
