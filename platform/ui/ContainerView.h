#pragma once

#include "platform/ui/View.h"

#include <functional>

namespace ui {

// The own view of a navigation or tab bar controller. It fills the screen until a window or presenter sizes
// it, and has the controller lay its bar and its shown screen out whenever its size changes or it is laid out.
// To tests and view dumps it is a plain "View", as the controllers' views have always been.
class ContainerView final : public View {
public:
    explicit ContainerView(std::function<void()> layoutContent);

    // The controller is going away; layout passes no longer reach it.
    void forgetOwner() { m_layoutContent = nullptr; }

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;

private:
    std::function<void()> m_layoutContent;
};

}
