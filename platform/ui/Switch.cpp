/*
 * Draws and toggles a fixed-size on/off switch. Both construction and setFrame keep the given
 * origin but force fixedSize. A touch ending within touchSlop of the bounds flips the state and
 * sends ValueChanged, and draw paints the track, the knob and a wash when disabled.
 */
#include "platform/ui/Switch.h"

namespace ui {

namespace {

    // Releasing this far outside still counts as inside, as for every control.
    constexpr double touchSlop = 70;

}

Switch::Switch(const Rect& frame)
    : Control(Rect(frame.x(), frame.y(), fixedSize.width, fixedSize.height))
{
}

void Switch::setFrame(const Rect& frame)
{
    Control::setFrame({ frame.x(), frame.y(), fixedSize.width, fixedSize.height });
}

void Switch::setOn(bool on, bool animated)
{
    // Setting the same value does not redraw.
    if (m_on == on)
        return;
    m_on = on;
    setNeedsDisplay();
}

void Switch::setOnTintColor(const Color& color)
{
    m_onTintColor = color;
    setNeedsDisplay();
}

void Switch::touchesEnded(const Touch& touch)
{
    // Keeps the switch alive while its actions run, in case one of them drops the last reference.
    auto protect = weak_from_this().lock();
    Point local = convertPointFromView(touch.location, nullptr);
    // The bounds grow by 70 on each side, so a 51 x 31 switch accepts releases from x -70 to x
    // 121.
    Rect area = bounds().inset({ -touchSlop, -touchSlop, -touchSlop, -touchSlop });
    if (isEnabled() && area.contains(local)) {
        setOn(!m_on, true);
        sendActions(ControlEvent::ValueChanged);
    }
    Control::touchesEnded(touch);
}

void Switch::draw(GraphicsContext& context)
{
    Rect track { 0, 0, fixedSize.width, fixedSize.height };
    double radius = track.height() / 2;
    if (m_on) {
        context.fillRect(track, m_onTintColor, radius);
    } else {
        context.fillRect(track, Color::whiteColor(), radius);
        context.strokeRect(track.inset({ 0.75, 0.75, 0.75, 0.75 }), Color::white(0.9), 1.5, radius);
    }
    double knob = track.height() - 4;
    // The 27-point knob sits 2 points from either end, at x 22 when on.
    double x = m_on ? track.maxX() - knob - 2 : 2;
    context.fillEllipse({ x, 2.5, knob, knob }, Color::white(0.85));
    context.fillEllipse({ x, 2, knob, knob }, Color::whiteColor());
    if (!isEnabled())
        context.fillRect(track, Color::white(1, 0.5), radius);
}

}
