#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <optional>
#include <vector>

namespace ui {

// A view whose fill is cut by a rounded-rectangle mask over its bounds in which only some corners are
// rounded, as a shape layer made "by rounding corners" cuts it. The fill colour is the view's own: the plain
// background would be square or rounded at every corner.
class CornerMaskView : public View {
public:
    enum Corner : unsigned { TopLeft = 1, TopRight = 2, BottomRight = 4, BottomLeft = 8, AllCorners = 15 };

    CornerMaskView() = default;
    explicit CornerMaskView(const Rect& frame)
        : View(frame)
    {
    }

    const char* className() const override { return "CornerMaskView"; }

    void setMask(unsigned corners, double radius);
    unsigned maskedCorners() const { return m_corners; }
    double maskRadius() const { return m_radius; }
    std::optional<Color> fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<Color> color);

    // The outline of the mask over the bounds, clockwise from the top left, each rounded corner as a run of
    // points on its arc.
    std::vector<Point> maskOutline() const;

    void draw(GraphicsContext&) override;

private:
    unsigned m_corners { AllCorners };
    double m_radius { 0 };
    std::optional<Color> m_fillColor;
};

}
