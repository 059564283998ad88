#pragma once

#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class View;
struct Touch;

// Where a touch is: its finger, or the point halfway between its two fingers.
Point centroidOf(const Touch& touch);

// Tap, long press, pan and pinch recognisers; the window offers them a view's touches before the view.
// Every recogniser of the touched view and its ancestors takes part in a touch, and they may recognise
// together, unless one of two declines the other through shouldRecognizeSimultaneouslyWith: then the one
// that began first keeps the touch and the other fails.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    GestureRecognizer() = default;
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    std::function<void(GestureRecognizer&)> onAction;
    // Asked about another recogniser of the same touch; false keeps the two from recognising together.
    std::function<bool(const GestureRecognizer& other)> shouldRecognizeSimultaneouslyWith;

    // This recogniser waits for the other to fail before it recognises, and fails when the other recognises
    // (a single tap that waits for a double tap).
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    State state() const { return m_state; }
    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    Point locationInView(const View* view) const;
    // Set when the recogniser should keep the touches from the view itself once it recognised.
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }

    virtual void touchesBegan(const Touch&);
    virtual void touchesMoved(const Touch&);
    virtual void touchesEnded(const Touch&);
    virtual void touchesCancelled(const Touch&);

protected:
    void setState(State state);
    // Whether a continuous recogniser may begin now: no other recogniser of the touch that it may not
    // recognise together with has begun. Subclasses add their own conditions.
    virtual bool shouldBegin() const;
    // Whether this recogniser, not yet failed, may still recognise: it follows a touch, or waits for one more.
    virtual bool mayStillRecognize() const { return m_state == State::Possible && m_tracking; }
    // The recogniser this one waits for, while it may still recognise; null otherwise.
    std::shared_ptr<GestureRecognizer> pendingRequiredRecognizer() const;
    // Called when the recogniser this one waits for has failed (true) or recognised (false).
    virtual void requiredRecognizerDidFinish(bool failed) { }

    Point m_location; // window coordinates of the last touch
    bool m_cancelsTouchesInView { true };

private:
    friend class View;
    void joinTouch(const Touch& touch);
    void leaveTouch();

    View* m_view { nullptr };
    State m_state { State::Possible };
    bool m_enabled { true };
    bool m_tracking { false };
    std::weak_ptr<GestureRecognizer> m_requiredToFail;
    std::vector<std::weak_ptr<GestureRecognizer>> m_dependents;
};

// Recognises when a touch ends within 10 points of where it began, and the window has counted
// numberOfTapsRequired quick taps. One that needs more taps fails when the next tap doesn't come within
// maximumTapInterval.
class TapGestureRecognizer : public GestureRecognizer {
public:
    int numberOfTapsRequired { 1 };
    double maximumTapInterval { 0.5 };

    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;

protected:
    bool mayStillRecognize() const override;
    void requiredRecognizerDidFinish(bool failed) override;
    // The taps were recognised (and no recogniser this one waits for is left): runs onAction.
    virtual void didRecognize();

private:
    void recognize();
    void waitForNextTap();
    void stopWaiting();

    Point m_start;
    int m_taps { 0 };
    // Recognised, but held back until the recogniser it requires to fail has.
    bool m_heldBack { false };
    std::shared_ptr<void> m_tapTimer;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    double minimumPressDuration { 0.5 };
    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;

private:
    void stopTimer();

    Point m_start;
    std::shared_ptr<void> m_timer;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    Point translationInView(const View*) const;
    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;

protected:
    Point m_start;
};

// Two fingers moving apart or together. scale() is their distance over the distance when the second finger
// was first seen; the location is the point between them. It begins once the distance has changed by more
// than a point, and ends when either finger lifts.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    double scale() const { return m_scale; }

    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;

private:
    void follow(const Touch&);
    void finish();

    double m_startDistance { 0 };
    double m_scale { 1 };
};

}
