/*
 * Runs the state machines of the tap, long-press, pan and pinch recognisers on a shared base. The
 * base records the last location, tracks which recognisers follow the current touch, and notifies
 * recognisers waiting on another. Touches arrive through the four virtual handlers, and subclasses
 * call the base handlers to keep m_location and touch membership current. A process-wide
 * participant list lets shouldBegin refuse a gesture while a declined one is recognising; it
 * resets whenever a touch with a different key begins. Main run-loop timers drive long presses and
 * the wait between taps, and setState tells dependents when the recogniser they wait for fails or
 * recognises.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ui {

namespace {

    // How far a finger may wander before a tap or long press fails and a pan begins.
    constexpr double allowableMovement = 10;

    // Straight-line distance in points, compared with allowableMovement.
    double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

    // Owned by a recogniser: dropping it stops the timer, so the timer never outlives the recogniser.
    struct TimerHolder {
        std::shared_ptr<foundation::Timer> timer;
        ~TimerHolder()
        {
            if (timer)
                timer->invalidate();
        }
    };

    // Returns the holder as shared_ptr<void>, which still runs ~TimerHolder when the last owner
    // lets go. Resetting the member that holds it is therefore enough to stop the timer before it
    // fires.
    std::shared_ptr<void> scheduleOnce(double seconds, std::function<void()> fire)
    {
        // The delay in seconds, as a double, is converted to the run-loop clock's own duration
        // type.
        auto duration = std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(seconds));
        auto holder = std::make_shared<TimerHolder>();
        holder->timer = foundation::RunLoop::main().scheduleTimer(
            duration, false, [fire = std::move(fire)](foundation::Timer&) { fire(); });
        return holder;
    }

    // The recognisers following the touch now (there is one touch at a time), for the simultaneity rule.
    std::vector<GestureRecognizer*>& touchParticipants()
    {
        // Allocated and never freed, so destructors that run late can still erase themselves from
        // it through leaveTouch.
        static auto* participants = new std::vector<GestureRecognizer*>;
        return *participants;
    }

    // The touch the participants follow: every recogniser of a touch gets the same one when it begins. A
    // different one means a new touch, whose start drops those of an earlier touch whose end never came.
    struct TouchKey {
        Point location;
        foundation::Clock::TimePoint timestamp;
        int tapCount { 0 };
        bool operator==(const TouchKey&) const = default;
    };

    std::optional<TouchKey>& currentTouch()
    {
        static std::optional<TouchKey> touch;
        return touch;
    }

    bool isRecognizing(GestureRecognizer::State state)
    {
        // Only Began and Changed count as recognising, so a gesture that has already ended blocks
        // nobody.
        return state == GestureRecognizer::State::Began || state == GestureRecognizer::State::Changed;
    }

}

Point centroidOf(const Touch& touch)
{
    // With one finger this is its location; with two it is their midpoint, so (0,0) and (10,20)
    // give (5,10).
    if (!touch.secondLocation)
        return touch.location;
    return { (touch.location.x + touch.secondLocation->x) / 2, (touch.location.y + touch.secondLocation->y) / 2 };
}

GestureRecognizer::~GestureRecognizer() { leaveTouch(); }

Point GestureRecognizer::locationInView(const View* view) const
{
    // m_location is kept in window coordinates. With a view it is converted into that view's
    // coordinates; with none it is returned as stored.
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other)
{
    // A null recogniser, or this one, is ignored. Only one required recogniser is stored, so a
    // later call replaces the earlier one.
    if (!other || other.get() == this)
        return;
    m_requiredToFail = other;
    // The other holds this one weakly, so setState can notify it without keeping it alive.
    other->m_dependents.push_back(weak_from_this());
}

std::shared_ptr<GestureRecognizer> GestureRecognizer::pendingRequiredRecognizer() const
{
    auto required = m_requiredToFail.lock();
    // Null once the required recogniser is gone, or can no longer recognise.
    return required && required->mayStillRecognize() ? required : nullptr;
}

bool GestureRecognizer::shouldBegin() const
{
    // a accepts b when a has no predicate or its predicate returns true. Both directions are
    // checked, so either recogniser can veto the pair.
    auto together = [](const GestureRecognizer& a, const GestureRecognizer& b) {
        return !a.shouldRecognizeSimultaneouslyWith || a.shouldRecognizeSimultaneouslyWith(b);
    };
    for (auto* other : touchParticipants()) {
        // Only another participant that is already Began or Changed blocks this one. Recognisers
        // still Possible never block, so the first to begin keeps the touch.
        if (other != this && isRecognizing(other->state()) && !(together(*this, *other) && together(*other, *this)))
            return false;
    }
    return true;
}

void GestureRecognizer::joinTouch(const Touch& touch)
{
    auto& participants = touchParticipants();
    TouchKey key { touch.location, touch.timestamp, touch.tapCount };
    // Every recogniser of one touch receives the same Touch, so an equal key means the same touch.
    // A new key drops the old participants and clears their tracking flags, so mayStillRecognize
    // no longer counts them.
    if (currentTouch() != key) {
        currentTouch() = key;
        for (auto* stale : participants)
            stale->m_tracking = false;
        participants.clear();
    }
    m_tracking = true;
    // Guards against a duplicate entry when one recogniser gets touchesBegan twice for the same
    // touch.
    if (std::find(participants.begin(), participants.end(), this) == participants.end())
        participants.push_back(this);
}

void GestureRecognizer::leaveTouch()
{
    m_tracking = false;
    // The destructor also calls this, so the static list never keeps a pointer to a destroyed
    // recogniser.
    std::erase(touchParticipants(), this);
}

void GestureRecognizer::touchesBegan(const Touch& touch)
{
    m_location = touch.location;
    // Every touch starts again at Possible, whatever the last one ended in. Returning to Possible
    // notifies no dependents.
    setState(State::Possible);
    joinTouch(touch);
}

void GestureRecognizer::touchesMoved(const Touch& touch) { m_location = touch.location; }

void GestureRecognizer::touchesEnded(const Touch& touch)
{
    m_location = touch.location;
    leaveTouch();
}

void GestureRecognizer::touchesCancelled(const Touch& touch)
{
    m_location = touch.location;
    leaveTouch();
    // Only a gesture that is recognising reports its cancellation through onAction. One still
    // Possible fails without a call, and Ended or Failed ones stay as they are.
    if (m_state == State::Began || m_state == State::Changed) {
        setState(State::Cancelled);
        if (onAction)
            onAction(*this);
    } else if (m_state == State::Possible) {
        setState(State::Failed);
    }
}

void GestureRecognizer::setState(State state)
{
    // A repeated state is ignored, so dependents hear each transition once.
    if (state == m_state)
        return;
    m_state = state;
    // Dependents hear only about Failed, Began and Ended. Changed, Cancelled and Possible pass
    // silently.
    if (state != State::Failed && state != State::Began && state != State::Ended)
        return;
    // Those waiting for this one hear that it failed, or that it recognised and they can't.
    auto dependents = m_dependents;
    // The loop walks a copy, so the list may change while the callbacks run. This is the only
    // place where expired entries are removed.
    std::erase_if(m_dependents, [](auto& weak) { return weak.expired(); });
    for (auto& weak : dependents) {
        if (auto dependent = weak.lock())
            dependent->requiredRecognizerDidFinish(state == State::Failed);
    }
}

// A tap held back for its required recogniser sits out later touches until that one has decided.
void TapGestureRecognizer::touchesBegan(const Touch& touch)
{
    if (m_heldBack)
        return;
    // While it waits between taps, a new touch continues the sequence only if the window's tap
    // count went up. After one tap, a touch with tapCount 2 continues; a touch with tapCount 1
    // fails the old sequence, and the base call below starts a fresh one.
    bool nextTap = m_tapTimer && touch.tapCount > m_taps;
    if (m_tapTimer && !nextTap) {
        stopWaiting();
        setState(State::Failed);
    }
    // Any wait left over from the last tap ends with this touch.
    stopWaiting();
    GestureRecognizer::touchesBegan(touch);
    m_start = touch.location;
    // The window's count for this touch; touchesEnded may raise it.
    m_taps = touch.tapCount;
}

void TapGestureRecognizer::touchesMoved(const Touch& touch)
{
    if (m_heldBack)
        return;
    GestureRecognizer::touchesMoved(touch);
    // Moving more than 10 points from the start fails the tap. A finger 6 across and 8 down is
    // exactly 10 away and still passes.
    if (state() == State::Possible && distance(touch.location, m_start) > allowableMovement)
        setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touch& touch)
{
    if (m_heldBack)
        return;
    GestureRecognizer::touchesEnded(touch);
    // A failed or held tap ignores the lift. A disabled one follows touches but never recognises.
    if (state() != State::Possible || !isEnabled())
        return;
    if (distance(touch.location, m_start) > allowableMovement) {
        setState(State::Failed);
        return;
    }
    // The window counts quick successive taps; it may say so when the finger goes down or when it lifts.
    m_taps = std::max(m_taps, touch.tapCount);
    // For a double tap: after the first lift m_taps is 1, below 2, so it waits. The next touch has
    // tapCount 2, and its lift recognises.
    if (m_taps < numberOfTapsRequired) {
        waitForNextTap();
        return;
    }
    recognize();
}

void TapGestureRecognizer::touchesCancelled(const Touch& touch)
{
    if (m_heldBack)
        return;
    // Drops any pending wait, so the timer cannot fail the recogniser after the touch is
    // cancelled.
    stopWaiting();
    GestureRecognizer::touchesCancelled(touch);
}

bool TapGestureRecognizer::mayStillRecognize() const
{
    // Between taps the touch has ended and tracking is off, yet a running tap timer means more
    // taps may come. Recognisers that require this one therefore keep waiting.
    return GestureRecognizer::mayStillRecognize() || (state() == State::Possible && m_tapTimer);
}

void TapGestureRecognizer::recognize()
{
    // If the required recogniser can still recognise, this one stays Possible with m_heldBack set,
    // and requiredRecognizerDidFinish settles it later.
    if (pendingRequiredRecognizer()) {
        m_heldBack = true;
        return;
    }
    setState(State::Ended);
    didRecognize();
}

void TapGestureRecognizer::didRecognize()
{
    if (onAction)
        onAction(*this);
}

void TapGestureRecognizer::requiredRecognizerDidFinish(bool failed)
{
    // Only a held-back tap has anything to settle.
    if (!m_heldBack)
        return;
    m_heldBack = false;
    // The required recogniser recognised (the double tap won), so this tap fails without running
    // onAction.
    if (!failed) {
        setState(State::Failed);
        return;
    }
    setState(State::Ended);
    didRecognize();
}

void TapGestureRecognizer::waitForNextTap()
{
    // The lambda captures this, but the holder lives in m_tapTimer. Destroying the recogniser
    // destroys the holder and stops the timer, so the lambda never runs on a destroyed recogniser.
    m_tapTimer = scheduleOnce(maximumTapInterval, [this] {
        m_tapTimer.reset();
        if (state() == State::Possible)
            setState(State::Failed);
    });
}

void TapGestureRecognizer::stopWaiting() { m_tapTimer.reset(); }

void LongPressGestureRecognizer::touchesBegan(const Touch& touch)
{
    GestureRecognizer::touchesBegan(touch);
    m_start = touch.location;
    // Any earlier timer is dropped before a new one starts, so every press waits the full
    // minimumPressDuration.
    stopTimer();
    // A disabled recogniser joins the touch but schedules no timer, so it stays Possible until the
    // lift and then fails.
    if (!isEnabled())
        return;
    m_timer = scheduleOnce(minimumPressDuration, [this] {
        m_timer.reset();
        // Only a press still Possible when the duration has passed begins.
        if (state() != State::Possible)
            return;
        setState(State::Began);
        if (onAction)
            onAction(*this);
    });
}

void LongPressGestureRecognizer::touchesMoved(const Touch& touch)
{
    GestureRecognizer::touchesMoved(touch);
    if (state() == State::Possible && distance(touch.location, m_start) > allowableMovement) {
        stopTimer();
        setState(State::Failed);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
        if (onAction)
            onAction(*this);
    }
}

void LongPressGestureRecognizer::touchesEnded(const Touch& touch)
{
    GestureRecognizer::touchesEnded(touch);
    stopTimer();
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Ended);
        if (onAction)
            onAction(*this);
    } else if (state() == State::Possible) {
        setState(State::Failed);
    }
}

void LongPressGestureRecognizer::touchesCancelled(const Touch& touch)
{
    stopTimer();
    GestureRecognizer::touchesCancelled(touch);
}

void LongPressGestureRecognizer::stopTimer() { m_timer.reset(); }

Point PanGestureRecognizer::translationInView(const View*) const
{
    // Views only translate, so the movement is the same in every view's coordinates.
    return { m_location.x - m_start.x, m_location.y - m_start.y };
}

void PanGestureRecognizer::touchesBegan(const Touch& touch)
{
    GestureRecognizer::touchesBegan(touch);
    m_start = touch.location;
}

void PanGestureRecognizer::touchesMoved(const Touch& touch)
{
    GestureRecognizer::touchesMoved(touch);
    // A disabled pan still tracks the location but never leaves Possible, so its lift fails it.
    if (!isEnabled())
        return;
    if (state() == State::Possible && distance(touch.location, m_start) > allowableMovement)
        setState(shouldBegin() ? State::Began : State::Failed);
    else if (state() == State::Began || state() == State::Changed)
        setState(State::Changed);
    else
        return;
    // onAction runs for Began and Changed. A pan that failed to begin stays silent.
    if (state() != State::Failed && onAction)
        onAction(*this);
}

void PanGestureRecognizer::touchesEnded(const Touch& touch)
{
    GestureRecognizer::touchesEnded(touch);
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Ended);
        if (onAction)
            onAction(*this);
    } else if (state() == State::Possible) {
        setState(State::Failed);
    }
}

void PinchGestureRecognizer::touchesBegan(const Touch& touch)
{
    GestureRecognizer::touchesBegan(touch);
    // Each touch starts unmeasured, at scale 1.
    m_startDistance = 0;
    m_scale = 1;
    follow(touch);
}

void PinchGestureRecognizer::touchesMoved(const Touch& touch)
{
    GestureRecognizer::touchesMoved(touch);
    follow(touch);
}

void PinchGestureRecognizer::touchesEnded(const Touch& touch)
{
    GestureRecognizer::touchesEnded(touch);
    // follow is not called on the lift, so the scale keeps the value from the last move.
    m_location = centroidOf(touch);
    if (state() == State::Began || state() == State::Changed)
        finish();
    else if (state() == State::Possible)
        setState(State::Failed);
}

void PinchGestureRecognizer::follow(const Touch& touch)
{
    m_location = centroidOf(touch);
    bool pinching = state() == State::Began || state() == State::Changed;
    // With one finger left, an active pinch ends, and one still Possible waits for a second
    // finger.
    if (!touch.secondLocation) {
        if (pinching)
            finish();
        return;
    }
    // A pinch that has ended, failed or been cancelled ignores the rest of the touch.
    if (state() != State::Possible && !pinching)
        return;
    double apart = distance(touch.location, *touch.secondLocation);
    // Fingers that start on one point have no scale yet; the distance counts from where they first part.
    if (m_startDistance < 1) {
        if (apart >= 1)
            m_startDistance = apart;
        return;
    }
    // Fingers first 100 apart and now 150 apart give a scale of 1.5.
    m_scale = apart / m_startDistance;
    if (!pinching) {
        // The distance must move more than a point from the start: 100 to 101 still waits, 100 to
        // 101.5 begins. A disabled pinch updates its scale but never begins.
        if (!isEnabled() || std::abs(apart - m_startDistance) <= 1)
            return;
        if (!shouldBegin()) {
            setState(State::Failed);
            return;
        }
        setState(State::Began);
    } else {
        setState(State::Changed);
    }
    if (onAction)
        onAction(*this);
}

void PinchGestureRecognizer::finish()
{
    setState(State::Ended);
    if (onAction)
        onAction(*this);
}

}
