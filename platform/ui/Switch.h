#pragma once

#include "platform/ui/Control.h"

namespace ui {

// An on/off switch of the platform's fixed 51 x 31 size. A tap toggles it and sends ValueChanged;
// setOn() from code sends nothing.
class Switch : public Control {
public:
    static constexpr Size fixedSize { 51, 31 };

    Switch() = default;
    explicit Switch(const Rect& frame);

    const char* className() const override { return "Switch"; }

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    Color onTintColor() const { return m_onTintColor; }
    void setOnTintColor(const Color& color);

    void setFrame(const Rect& frame) override;
    Size sizeThatFits(Size) const override { return fixedSize; }
    void touchesEnded(const Touch&) override;
    void draw(GraphicsContext&) override;

private:
    bool m_on { false };
    Color m_onTintColor { Color::rgb255(76, 217, 100) };
};

}
