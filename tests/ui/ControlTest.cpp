/*
 * Tests controls and gesture recognizers, either by feeding touches straight into their touch
 * methods or by sending them through a view tree for hit-testing. The ControlTouches fixture nests
 * its control so that touches given in root coordinates must be converted, and it logs each
 * control event by a short name. The recognizer tests attach a recorder to onAction to capture
 * each state reported. The long-press tests drive a fixed clock and drain the main run loop so
 * that timers fire.
 */
#include "platform/ui/Control.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Builds a touch at a point, stamped with the current clock time.
Touch at(double x, double y) { return { { x, y }, foundation::Clock::now(), 1 }; }

// Short labels used in the expected event lists; any unlisted event maps to "other".
const char* nameOf(ControlEvent event)
{
    switch (event) {
    case ControlEvent::TouchDown:
        return "down";
    case ControlEvent::TouchUpInside:
        return "inside";
    case ControlEvent::TouchUpOutside:
        return "outside";
    case ControlEvent::TouchCancel:
        return "cancel";
    default:
        return "other";
    }
}

// A control at (100, 200) in a plain root, so that touches in root coordinates must be converted.
class ControlTouches : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root->addSubview(m_container);
        m_container->addSubview(m_control);
        // Registers one recorder per event kind, so m_events lists every event in the order it
        // fired.
        for (auto event : { ControlEvent::TouchDown, ControlEvent::TouchUpInside, ControlEvent::TouchUpOutside,
                 ControlEvent::TouchCancel })
            m_control->addAction(event, [this, event](Control&) { m_events.push_back(nameOf(event)); });
    }

    std::shared_ptr<View> m_root = make<View>(Rect(0, 0, 375, 667));
    std::shared_ptr<View> m_container = make<View>(Rect(50, 100, 300, 300));
    std::shared_ptr<Control> m_control = make<Control>(Rect(50, 100, 100, 40)); // (100..200, 200..240) in root
    std::vector<std::string> m_events;
};

}

TEST_F(ControlTouches, ReleaseInsideOrWithinTheSlopIsInside)
{
    struct Case {
        const char* name;
        Point release;
        const char* event;
    };
    // The control spans x 100..200 and y 200..240, so releases at 269 and 131 are 69 points
    // outside and still count as inside, while 271 and 311 are 71 points outside and do not.
    const Case cases[] = {
        { "centre", { 150, 220 }, "inside" },
        { "69 points right of the edge", { 269, 220 }, "inside" },
        { "69 points above", { 150, 131 }, "inside" },
        { "71 points right", { 271, 220 }, "outside" },
        { "71 points below", { 150, 311 }, "outside" },
        { "far away", { 10, 10 }, "outside" },
    };
    for (auto& c : cases) {
        m_events.clear();
        // Every case presses at the centre, moves to the release point, then lifts, so each must
        // produce TouchDown followed by exactly one release event.
        m_control->touchesBegan(at(150, 220));
        EXPECT_TRUE(m_control->isHighlighted()) << c.name;
        m_control->touchesMoved(at(c.release.x, c.release.y));
        m_control->touchesEnded(at(c.release.x, c.release.y));
        EXPECT_EQ(m_events, (std::vector<std::string> { "down", c.event })) << c.name;
        EXPECT_FALSE(m_control->isHighlighted()) << c.name;
    }
}

TEST_F(ControlTouches, HighlightFollowsTheFingerAndCancelEndsTracking)
{
    m_control->touchesBegan(at(150, 220));
    // x 300 is 100 points beyond the right edge and outside the slop, so the highlight drops;
    // moving back inside restores it.
    m_control->touchesMoved(at(300, 220));
    EXPECT_FALSE(m_control->isHighlighted());
    EXPECT_EQ(m_control->state(), Normal);
    m_control->touchesMoved(at(160, 225));
    EXPECT_TRUE(m_control->isHighlighted());
    EXPECT_EQ(m_control->state(), Highlighted);

    m_control->touchesCancelled(at(160, 225));
    // The end that follows a cancel sends no release event.
    m_control->touchesEnded(at(160, 225));
    EXPECT_EQ(m_events, (std::vector<std::string> { "down", "cancel" }));
}

TEST_F(ControlTouches, DisabledControlGetsNoTouches)
{
    m_control->setEnabled(false);
    EXPECT_EQ(m_control->state(), Disabled);
    // Hit-testing passes over the disabled control to its container, and the direct calls below
    // show it fires nothing when touched.
    EXPECT_EQ(m_root->hitTest({ 150, 220 }), m_container);
    m_control->touchesBegan(at(150, 220));
    m_control->touchesEnded(at(150, 220));
    EXPECT_TRUE(m_events.empty());

    m_control->setEnabled(true);
    m_control->setSelected(true);
    EXPECT_EQ(m_root->hitTest({ 150, 220 }), m_control);
    EXPECT_EQ(m_control->state(), Selected);
}

TEST_F(ControlTouches, ActionsCanBeRemoved)
{
    // addAction returns the id that removeAction takes.
    int id = m_control->addAction(ControlEvent::TouchUpInside, [this](Control&) { m_events.push_back("extra"); });
    m_control->removeAction(id);
    m_control->touchesBegan(at(150, 220));
    m_control->touchesEnded(at(150, 220));
    EXPECT_EQ(m_events, (std::vector<std::string> { "down", "inside" }));
    m_control->removeAllActions();
    EXPECT_FALSE(m_control->hasActions(ControlEvent::TouchDown));
}

TEST_F(ControlTouches, AnActionMayDropTheLastReferenceToItsControl)
{
    int taps = 0;
    m_control->addAction(ControlEvent::TouchUpInside, [&](Control& control) {
        ++taps;
        // Removing the control from its container drops its last owning reference while the action
        // is still running.
        control.removeFromSuperview();
    });
    std::weak_ptr<Control> weak = m_control;
    Control* control = m_control.get();
    // Releases the fixture's reference, leaving the container as the only owner.
    m_control.reset();
    control->touchesBegan(at(150, 220));
    control->touchesEnded(at(150, 220));
    EXPECT_EQ(taps, 1);
    // The control is destroyed by the time touchesEnded returns, and the raw pointer is not used
    // after it.
    EXPECT_TRUE(weak.expired());
}

namespace {

struct RecordedAction {
    std::vector<GestureRecognizer::State> states;
    void attach(GestureRecognizer& recognizer)
    {
        // Appends the recognizer's state on each action call, so the vector holds the sequence of
        // states reported.
        recognizer.onAction = [this](GestureRecognizer& r) { states.push_back(r.state()); };
    }
};

using State = GestureRecognizer::State;

}

TEST(GestureRecognizers, TapFiresWhenReleasedNearWhereItBegan)
{
    struct Case {
        const char* name;
        std::vector<Point> path; // began, moves..., ended
        std::vector<State> actions;
        State final;
    };
    // "within 10 points" moves by (6, 8), exactly 10 points from the start, and "released far"
    // lifts 20 points away. "wandered and came back" fails even though it lifts where it began, so
    // moving too far at any point ends the tap.
    const Case cases[] = {
        { "still", { { 50, 50 }, { 50, 50 } }, { State::Ended }, State::Ended },
        { "within 10 points", { { 50, 50 }, { 56, 58 }, { 56, 58 } }, { State::Ended }, State::Ended },
        { "released far", { { 50, 50 }, { 50, 70 } }, {}, State::Failed },
        { "wandered and came back", { { 50, 50 }, { 80, 50 }, { 50, 50 } }, {}, State::Failed },
    };
    for (auto& c : cases) {
        TapGestureRecognizer tap;
        RecordedAction recorded;
        recorded.attach(tap);
        tap.touchesBegan(at(c.path.front().x, c.path.front().y));
        // The points between the first and the last are sent as moves.
        for (size_t i = 1; i + 1 < c.path.size(); ++i)
            tap.touchesMoved(at(c.path[i].x, c.path[i].y));
        tap.touchesEnded(at(c.path.back().x, c.path.back().y));
        EXPECT_EQ(recorded.states, c.actions) << c.name;
        EXPECT_EQ(tap.state(), c.final) << c.name;
    }
}

TEST(GestureRecognizers, LongPressBeginsOnTheClockAndMovingCancelsIt)
{
    testsupport::TestHome home;
    // A fixed start time makes the timer deadlines predictable.
    foundation::Clock::setNow(foundation::Clock::TimePoint(std::chrono::seconds(1'600'000'000)));
    // Moves the clock forward, then runs the timers that are due on the main run loop.
    auto advance = [](int milliseconds) {
        foundation::Clock::advance(std::chrono::milliseconds(milliseconds));
        foundation::RunLoop::main().drain();
    };

    LongPressGestureRecognizer press;
    press.minimumPressDuration = 0.5;
    RecordedAction recorded;
    recorded.attach(press);

    press.touchesBegan(at(10, 10));
    // At 499 ms nothing has fired; one more millisecond reaches the 0.5 s minimum and begins the
    // press.
    advance(499);
    EXPECT_TRUE(recorded.states.empty());
    advance(1);
    press.touchesMoved(at(40, 10)); // after it began, moving is part of the gesture
    press.touchesEnded(at(40, 10));
    EXPECT_EQ(recorded.states, (std::vector<State> { State::Began, State::Changed, State::Ended }));

    recorded.states.clear();
    press.touchesBegan(at(10, 10));
    // A 15-point move before the press begins fails it, so no action follows even after 600 ms.
    press.touchesMoved(at(10, 25));
    advance(600);
    press.touchesEnded(at(10, 25));
    EXPECT_TRUE(recorded.states.empty());
    EXPECT_EQ(press.state(), State::Failed);

    // A short press fails and its timer is gone.
    press.touchesBegan(at(10, 10));
    press.touchesEnded(at(10, 10));
    EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), 0u);
}

TEST(GestureRecognizers, LongPressDestroyedWhilePendingNeverFires)
{
    testsupport::TestHome home;
    foundation::Clock::setNow(foundation::Clock::TimePoint(std::chrono::seconds(1'600'000'000)));
    {
        LongPressGestureRecognizer press;
        // Beginning a touch schedules one timer.
        press.touchesBegan(at(0, 0));
        EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), 1u);
    }
    // Destroying the recognizer removes its pending timer.
    EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), 0u);
    foundation::Clock::advance(std::chrono::seconds(1));
    foundation::RunLoop::main().drain(); // would touch a destroyed recogniser under ASan
}

TEST(GestureRecognizers, PanBeginsAfterTenPointsAndReportsTranslation)
{
    auto root = make<View>(Rect(0, 0, 300, 300));
    auto view = make<View>(Rect(100, 100, 100, 100));
    root->addSubview(view);
    auto pan = std::make_shared<PanGestureRecognizer>();
    view->addGestureRecognizer(pan);
    EXPECT_EQ(pan->view(), view.get());
    RecordedAction recorded;
    recorded.attach(*pan);

    pan->touchesBegan(at(120, 120));
    // The first move, of about 7 points, is below the threshold. The move to (140, 120), 20 points
    // from the start, begins the pan, and the next move reports Changed.
    pan->touchesMoved(at(125, 125));
    EXPECT_TRUE(recorded.states.empty());
    pan->touchesMoved(at(140, 120));
    pan->touchesMoved(at(150, 130));
    // The translation is the offset from the start (120, 120) to (150, 130), and the location is
    // that point relative to the view's origin at (100, 100).
    EXPECT_EQ(pan->translationInView(view.get()), (Point { 30, 10 }));
    EXPECT_EQ(pan->locationInView(view.get()), (Point { 50, 30 }));
    pan->touchesEnded(at(150, 130));
    EXPECT_EQ(recorded.states, (std::vector<State> { State::Began, State::Changed, State::Ended }));
}

TEST(GestureRecognizers, WindowDeliversATapToARecognizerOnAnAncestor)
{
    auto window = make<Window>();
    auto card = make<View>(Rect(0, 100, 375, 80));
    auto inner = make<View>(Rect(10, 10, 50, 50));
    window->addSubview(card);
    card->addSubview(inner);
    auto tap = std::make_shared<TapGestureRecognizer>();
    int taps = 0;
    tap->onAction = [&](GestureRecognizer&) { ++taps; };
    card->addGestureRecognizer(tap);

    // (30, 130) lands in inner, at (20, 20) in inner's own coordinates, yet the card's recognizer
    // fires; the 2 × 1 point shift on release does not stop the tap.
    window->sendTouchBegan(at(30, 130));
    window->sendTouchEnded(at(32, 131));
    EXPECT_EQ(taps, 1);
}
