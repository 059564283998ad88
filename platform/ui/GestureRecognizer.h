#pragma once

#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>

namespace ui {

class View;
struct Touch;

// Tap, long press and pan recognisers; the window offers them a view's touches before the view.
class GestureRecognizer {
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    virtual ~GestureRecognizer() = default;

    std::function<void(GestureRecognizer&)> onAction;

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
    Point m_location; // window coordinates of the last touch
    bool m_cancelsTouchesInView { true };

private:
    friend class View;
    View* m_view { nullptr };
    State m_state { State::Possible };
    bool m_enabled { true };
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    int numberOfTapsRequired { 1 };
    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;

private:
    Point m_start;
    int m_taps { 0 };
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

private:
    Point m_start;
};

}
