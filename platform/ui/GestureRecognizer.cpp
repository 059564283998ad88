#include "platform/ui/GestureRecognizer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <cmath>

namespace ui {

namespace {

    // How far a finger may wander before a tap or long press fails and a pan begins.
    constexpr double allowableMovement = 10;

    double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

    // Owned by a long press recogniser: dropping it stops the timer, so the timer never outlives the recogniser.
    struct TimerHolder {
        std::shared_ptr<foundation::Timer> timer;
        ~TimerHolder()
        {
            if (timer)
                timer->invalidate();
        }
    };

}

Point GestureRecognizer::locationInView(const View* view) const
{
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}

void GestureRecognizer::touchesBegan(const Touch& touch)
{
    m_location = touch.location;
    setState(State::Possible);
}

void GestureRecognizer::touchesMoved(const Touch& touch) { m_location = touch.location; }

void GestureRecognizer::touchesEnded(const Touch& touch) { m_location = touch.location; }

void GestureRecognizer::touchesCancelled(const Touch& touch)
{
    m_location = touch.location;
    if (m_state == State::Began || m_state == State::Changed) {
        setState(State::Cancelled);
        if (onAction)
            onAction(*this);
    } else if (m_state == State::Possible) {
        setState(State::Failed);
    }
}

void GestureRecognizer::setState(State state) { m_state = state; }

void TapGestureRecognizer::touchesBegan(const Touch& touch)
{
    GestureRecognizer::touchesBegan(touch);
    m_start = touch.location;
}

void TapGestureRecognizer::touchesMoved(const Touch& touch)
{
    GestureRecognizer::touchesMoved(touch);
    if (state() == State::Possible && distance(touch.location, m_start) > allowableMovement)
        setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touch& touch)
{
    GestureRecognizer::touchesEnded(touch);
    if (state() != State::Possible || !isEnabled())
        return;
    if (distance(touch.location, m_start) > allowableMovement) {
        setState(State::Failed);
        return;
    }
    // The window counts quick successive taps in the touch; a single tap waits for more when more are required.
    m_taps = touch.tapCount;
    if (m_taps < numberOfTapsRequired)
        return;
    setState(State::Ended);
    if (onAction)
        onAction(*this);
}

void LongPressGestureRecognizer::touchesBegan(const Touch& touch)
{
    GestureRecognizer::touchesBegan(touch);
    m_start = touch.location;
    stopTimer();
    if (!isEnabled())
        return;
    auto duration
        = std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(minimumPressDuration));
    auto holder = std::make_shared<TimerHolder>();
    holder->timer = foundation::RunLoop::main().scheduleTimer(duration, false, [this](foundation::Timer&) {
        m_timer.reset();
        if (state() != State::Possible)
            return;
        setState(State::Began);
        if (onAction)
            onAction(*this);
    });
    m_timer = holder;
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
    if (!isEnabled())
        return;
    if (state() == State::Possible && distance(touch.location, m_start) > allowableMovement)
        setState(State::Began);
    else if (state() == State::Began || state() == State::Changed)
        setState(State::Changed);
    else
        return;
    if (onAction)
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

}
