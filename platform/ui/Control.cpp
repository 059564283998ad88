/*
 * Tracks one touch at a time, from began to ended or cancelled, highlighting while the finger
 * stays within the bounds grown by the slop, and turns the touch into events. Actions are stored
 * with increasing ids. sendActions copies the matching ones before calling them, so callbacks may
 * change the list. Every real state change goes through stateDidChange, and a disabled control is
 * skipped by hit testing and stops tracking.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

namespace {

    // A finger released this far outside a control still counts as inside, as on the phone.
    constexpr double touchSlop = 70;

}

int Control::addAction(ControlEvent event, Action action)
{
    // Ids start at 1 and only increase, so a removed id is never handed out again.
    int id = m_nextId++;
    m_targets.push_back({ id, event, std::move(action) });
    return id;
}

void Control::removeAction(int id)
{
    // An unknown id removes nothing.
    std::erase_if(m_targets, [id](auto& target) { return target.id == id; });
}

void Control::removeAllActions() { m_targets.clear(); }

void Control::sendActions(ControlEvent event)
{
    // Actions may remove actions, or drop the last reference to this control.
    auto self = weak_from_this().lock();
    // Callbacks are copied first, so an action that adds or removes targets can't disturb this
    // iteration; one removed mid-loop still runs if it was already copied.
    std::vector<Action> actions;
    for (auto& target : m_targets) {
        if (target.event == event && target.action)
            actions.push_back(target.action);
    }
    for (auto& action : actions)
        action(*this);
}

bool Control::hasActions(ControlEvent event) const
{
    return std::any_of(m_targets.begin(), m_targets.end(), [event](auto& target) { return target.event == event; });
}

void Control::setEnabled(bool enabled)
{
    // Returns early when the value is unchanged, so stateDidChange runs only on a real change.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        // Disabling ends any tracking, so the later touchesEnded or touchesCancelled sends no
        // event.
        m_tracking = false;
        m_highlighted = false;
    }
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
}

unsigned Control::state() const
{
    // Bit flags OR together: highlighted and selected give 1 | 4 = 5.
    unsigned state = Normal;
    if (m_highlighted)
        state |= Highlighted;
    if (!m_enabled)
        state |= Disabled;
    if (m_selected)
        state |= Selected;
    return state;
}

std::shared_ptr<View> Control::hitTest(Point point)
{
    if (!m_enabled)
        return nullptr;
    return View::hitTest(point);
}

bool Control::isTouchInside(const Touch& touch) const
{
    Point local = convertPointFromView(touch.location, nullptr);
    // A negative inset grows the area by the slop on every side: a 100 by 40 control accepts x
    // from -70 to 170 and y from -70 to 110.
    Rect area = bounds().inset({ -touchSlop, -touchSlop, -touchSlop, -touchSlop });
    return area.contains(local);
}

void Control::touchesBegan(const Touch&)
{
    if (!m_enabled)
        return;
    m_tracking = true;
    setHighlighted(true);
    sendActions(ControlEvent::TouchDown);
}

void Control::touchesMoved(const Touch& touch)
{
    if (m_tracking)
        setHighlighted(isTouchInside(touch));
}

void Control::touchesEnded(const Touch& touch)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    setHighlighted(false);
    if (!m_enabled)
        return;
    // Inside or outside is judged with the slop, so a release just past the edge still sends
    // TouchUpInside.
    sendActions(isTouchInside(touch) ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const Touch&)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
}

}
