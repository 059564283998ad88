/*
 * Fills a polygon shaped like the bounds with the chosen corners rounded, and draws nothing until
 * a fill colour is set. The outline runs top-left, top-right, bottom-right, bottom-left. A rounded
 * corner contributes points along its quarter arc, and any other corner contributes only its own
 * point. Both setters request a redraw.
 */
#include "platform/ui/CornerMaskView.h"

#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

    // Points per quarter circle: smooth at the few points of radius that masks use.
    constexpr int kArcSteps { 8 };

}

void CornerMaskView::setMask(unsigned corners, double radius)
{
    // Bits outside AllCorners are dropped, and a negative radius becomes 0.
    m_corners = corners & AllCorners;
    m_radius = std::max(0.0, radius);
    setNeedsDisplay();
}

void CornerMaskView::setFillColor(std::optional<Color> color)
{
    m_fillColor = color;
    setNeedsDisplay();
}

std::vector<Point> CornerMaskView::maskOutline() const
{
    auto size = bounds().size;
    // Clamped to half the shorter side, so arcs never overlap: a radius of 20 on a view 30 high
    // becomes 15.
    double radius = std::min({ m_radius, size.width / 2, size.height / 2 });
    // Each corner: its flag, the centre of its arc and the angle the arc starts at.
    struct Arc {
        Corner corner;
        Point cornerPoint;
        Point centre;
        double start;
    };
    const Arc arcs[] {
        { TopLeft, { 0, 0 }, { radius, radius }, M_PI },
        { TopRight, { size.width, 0 }, { size.width - radius, radius }, 1.5 * M_PI },
        { BottomRight, { size.width, size.height }, { size.width - radius, size.height - radius }, 0 },
        { BottomLeft, { 0, size.height }, { radius, size.height - radius }, 0.5 * M_PI },
    };
    std::vector<Point> outline;
    for (auto& arc : arcs) {
        // With radius 0 every corner is a plain point, and the outline is the bounds rectangle.
        if (radius <= 0 || !(m_corners & arc.corner)) {
            outline.push_back(arc.cornerPoint);
            continue;
        }
        // Steps 0 to kArcSteps inclusive give 9 points. Top-left starts at π, at (0, r) on the
        // left edge, and ends at 1.5π, at (r, 0) on the top edge, because y grows downward.
        for (int step = 0; step <= kArcSteps; ++step) {
            double angle = arc.start + (M_PI / 2) * step / kArcSteps;
            outline.push_back({ arc.centre.x + radius * std::cos(angle), arc.centre.y + radius * std::sin(angle) });
        }
    }
    return outline;
}

void CornerMaskView::draw(GraphicsContext& context)
{
    if (m_fillColor)
        context.fillPolygon(maskOutline(), *m_fillColor);
}

}
