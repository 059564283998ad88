#include "platform/render/Painter.h"

#include "platform/ui/View.h"

#include <cairo.h>

#include <algorithm>

#include <cmath>

namespace render {

namespace {

    // A scale of zero (or not a number) leaves nothing to see, and would break the cairo context.
    bool isDegenerate(const ui::Transform& transform)
    {
        return transform.scaleX == 0 || transform.scaleY == 0 || !std::isfinite(transform.scaleX)
            || !std::isfinite(transform.scaleY);
    }

    // Where the view's frame lands once its transform scales it about its centre.
    ui::Rect paintedFrame(const ui::View& view)
    {
        auto frame = view.frame();
        auto transform = view.transform();
        if (transform.isIdentity())
            return frame;
        double width = frame.width() * std::abs(transform.scaleX);
        double height = frame.height() * std::abs(transform.scaleY);
        return { frame.midX() - width / 2, frame.midY() - height / 2, width, height };
    }

    // The blur is approximated by layers that spread from the moved shape outwards, each adding a share of
    // the opacity, so that the shadow is darkest under the shape and fades over the radius.
    void paintShadow(CairoContext& context, const ui::Rect& shape, double cornerRadius, const ui::Shadow& shadow)
    {
        int steps = std::clamp(static_cast<int>(std::ceil(shadow.radius)), 1, 32);
        ui::Color layer = shadow.color;
        layer.alpha *= std::clamp(shadow.opacity, 0.0, 1.0) / steps;
        ui::Rect moved(
            shape.x() + shadow.offset.width, shape.y() + shadow.offset.height, shape.width(), shape.height());
        for (int step = 1; step <= steps; ++step) {
            double spread = std::max(0.0, shadow.radius) * step / steps;
            context.fillRect(moved.inset({ -spread, -spread, -spread, -spread }), layer, cornerRadius + spread);
        }
    }

}

void Painter::paint(ui::View& view)
{
    m_painted = 0;
    m_skipped = 0;
    m_context.save();
    paintView(view);
    m_context.restore();
}

// Whether anything of the view's subtree can fall in the area (given in its superview's bounds coordinates).
// A view that doesn't clip may have subviews outside its frame, so those are asked too.
bool Painter::reaches(const ui::View& view, const ui::Rect& area) const
{
    if (view.isHidden() || view.alpha() <= 0 || isDegenerate(view.transform()))
        return false;
    if (paintedFrame(view).intersects(area))
        return true;
    // A scaled view that doesn't clip is painted whenever its own frame is, rather than worked out exactly.
    if (view.clipsToBounds() || view.subviews().empty() || !view.transform().isIdentity())
        return false;
    auto frame = view.frame();
    auto bounds = view.bounds();
    auto inside = area.offset(bounds.x() - frame.x(), bounds.y() - frame.y());
    for (auto& subview : view.subviews()) {
        if (reaches(*subview, inside))
            return true;
    }
    return false;
}

void Painter::paintView(ui::View& view)
{
    if (view.isHidden() || view.alpha() <= 0 || isDegenerate(view.transform()))
        return;
    ++m_painted;
    auto bounds = view.bounds();
    ui::Rect local(0, 0, bounds.width(), bounds.height());
    // The caller restores the context after each view, so the scale ends with this subtree.
    if (auto transform = view.transform(); !transform.isIdentity()) {
        m_context.translate(local.width() / 2, local.height() / 2);
        m_context.scale(transform.scaleX, transform.scaleY);
        m_context.translate(-local.width() / 2, -local.height() / 2);
    }
    double radius = view.cornerRadius();
    cairo_t* cairo = m_context.cairo();

    // A translucent view is drawn whole into a group first, so that overlapping subviews don't show through
    // each other.
    bool group = view.alpha() < 1;
    if (group)
        cairo_push_group(cairo);

    if (auto background = view.backgroundColor()) {
        if (auto shadow = view.shadow(); shadow && shadow->opacity > 0)
            paintShadow(m_context, local, radius, *shadow);
        m_context.fillRect(local, *background, radius);
    }

    m_context.save();
    if (view.clipsToBounds())
        m_context.clipToRect(local, radius);
    m_context.translate(-bounds.x(), -bounds.y());

    m_context.save();
    view.draw(m_context);
    m_context.restore();

    if (!view.subviews().empty()) {
        auto area = m_context.clipExtents();
        // Painting may change the tree (a cell reused while drawing), so the subviews are held for the pass.
        auto subviews = view.subviews();
        for (auto& subview : subviews) {
            if (area.isEmpty() || !reaches(*subview, area)) {
                ++m_skipped;
                continue;
            }
            m_context.save();
            m_context.translate(subview->frame().x(), subview->frame().y());
            paintView(*subview);
            m_context.restore();
        }
    }
    m_context.restore();

    if (view.borderWidth() > 0)
        m_context.strokeRect(local, view.borderColor(), view.borderWidth(), radius);

    if (group) {
        cairo_pop_group_to_source(cairo);
        cairo_paint_with_alpha(cairo, view.alpha());
    }
}

}
