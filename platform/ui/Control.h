/*
 * Declares Control, a view that turns touches into ControlEvents delivered to registered action
 * callbacks, and ControlState, the bit flags that state() combines.
 */
#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace ui {

// Control's own touch handling sends only the four touch events; the others are sent through
// sendActions.
enum class ControlEvent {
    TouchDown,
    TouchUpInside,
    TouchUpOutside,
    TouchCancel,
    ValueChanged,
    EditingDidBegin,
    EditingChanged,
    EditingDidEnd,
    EditingDidEndOnExit,
};

// States combine: normal is none of them.
enum ControlState : unsigned { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };

// A view that turns touches into events, each with its target-actions.
class Control : public View {
public:
    using View::View;
    using Action = std::function<void(Control&)>;

    const char* className() const override { return "Control"; }

    // Returns an id for removeAction.
    int addAction(ControlEvent event, Action action);
    void removeAction(int id);
    void removeAllActions();
    void sendActions(ControlEvent event);
    bool hasActions(ControlEvent event) const;

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;

    std::shared_ptr<View> hitTest(Point point) override;
    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;

protected:
    // The default only requests a redraw; an override replaces that unless it calls this one.
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    bool isTouchInside(const Touch&) const;

    // One registration: the id addAction returned, the event it answers and its callback.
    struct Target {
        int id;
        ControlEvent event;
        Action action;
    };
    std::vector<Target> m_targets;
    int m_nextId { 1 };
    bool m_enabled { true };
    bool m_selected { false };
    bool m_highlighted { false };
    // True from touchesBegan until the touch ends, is cancelled, or the control is disabled;
    // moved, ended and cancelled are ignored while it is false.
    bool m_tracking { false };
};

}
