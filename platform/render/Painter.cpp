#include "platform/render/Painter.h"

#include "platform/render/ImageReductions.h"
#include "platform/render/ScaledImages.h"
#include "platform/ui/View.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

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

    // A translucent view is drawn into a group surface and then painted with its alpha. Groups drawn on a
    // picture surface (the window's, a snapshot's) use surfaces of its size kept from frame to frame, one per
    // depth of nesting, rather than a new surface of the clip's size at every paint; elsewhere cairo's own.
    class GroupSurfaces {
    public:
        static GroupSurfaces& forThisThread()
        {
            thread_local GroupSurfaces surfaces;
            return surfaces;
        }
        ~GroupSurfaces()
        {
            for (auto* surface : m_surfaces)
                cairo_surface_destroy(surface);
        }

        // A context on a cleared group surface with outer's matrix, or none where outer's target is not a
        // plain picture surface.
        cairo_t* begin(cairo_t* outer)
        {
            cairo_surface_t* target = cairo_get_group_target(outer);
            if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
                return nullptr;
            double offsetX = 0;
            double offsetY = 0;
            cairo_surface_get_device_offset(target, &offsetX, &offsetY);
            double scaleX = 1;
            double scaleY = 1;
            cairo_surface_get_device_scale(target, &scaleX, &scaleY);
            if (offsetX != 0 || offsetY != 0 || scaleX != 1 || scaleY != 1)
                return nullptr;
            int width = cairo_image_surface_get_width(target);
            int height = cairo_image_surface_get_height(target);
            if (m_depth == m_surfaces.size())
                m_surfaces.push_back(nullptr);
            auto*& surface = m_surfaces[m_depth];
            if (!surface || cairo_image_surface_get_width(surface) != width
                || cairo_image_surface_get_height(surface) != height) {
                if (surface)
                    cairo_surface_destroy(surface);
                surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            }
            if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
                return nullptr;
            // Only the part the outer clip lets through is drawn and painted back, so only that is cleared.
            double x0 = 0;
            double y0 = 0;
            double x1 = 0;
            double y1 = 0;
            cairo_clip_extents(outer, &x0, &y0, &x1, &y1);
            cairo_user_to_device(outer, &x0, &y0);
            cairo_user_to_device(outer, &x1, &y1);
            cairo_t* inner = cairo_create(surface);
            cairo_rectangle(inner, std::floor(std::min(x0, x1)), std::floor(std::min(y0, y1)),
                std::ceil(std::abs(x1 - x0)) + 1, std::ceil(std::abs(y1 - y0)) + 1);
            cairo_clip(inner);
            cairo_set_operator(inner, CAIRO_OPERATOR_CLEAR);
            cairo_paint(inner);
            cairo_set_operator(inner, CAIRO_OPERATOR_OVER);
            cairo_matrix_t matrix;
            cairo_get_matrix(outer, &matrix);
            cairo_set_matrix(inner, &matrix);
            ++m_depth;
            m_deepestInFrame = std::max(m_deepestInFrame, m_depth);
            return inner;
        }

        void end(cairo_t* outer, cairo_t* inner, double alpha)
        {
            --m_depth;
            cairo_surface_t* surface = cairo_get_target(inner);
            cairo_destroy(inner);
            cairo_surface_flush(surface);
            cairo_save(outer);
            cairo_identity_matrix(outer);
            cairo_set_source_surface(outer, surface, 0, 0);
            cairo_paint_with_alpha(outer, alpha);
            cairo_restore(outer);
        }

        size_t kept() const { return m_surfaces.size(); }

        // Surfaces deeper than the last frame went are let go.
        void letGoOfUnused()
        {
            while (m_surfaces.size() > m_deepestInFrame) {
                if (m_surfaces.back())
                    cairo_surface_destroy(m_surfaces.back());
                m_surfaces.pop_back();
            }
        }
        void frameBegins() { m_deepestInFrame = 0; }

    private:
        std::vector<cairo_surface_t*> m_surfaces;
        size_t m_depth { 0 };
        size_t m_deepestInFrame { 0 };
    };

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
    cairo_t* groupCairo = group ? GroupSurfaces::forThisThread().begin(cairo) : nullptr;
    if (groupCairo)
        m_context.redirect(groupCairo);
    else if (group)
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

    if (groupCairo) {
        m_context.redirect(cairo);
        GroupSurfaces::forThisThread().end(cairo, groupCairo, view.alpha());
    } else if (group) {
        cairo_pop_group_to_source(cairo);
        cairo_paint_with_alpha(cairo, view.alpha());
    }
}

void Painter::frameBegins()
{
    ui::Image::frameBegins();
    GroupSurfaces::forThisThread().frameBegins();
}

void Painter::letGoOfWhatTheLastFrameDidNotUse()
{
    GroupSurfaces::forThisThread().letGoOfUnused();
    ScaledImages::forThisThread().letGoOfUnused();
    ImageReductions::forThisThread().letGoOfUnused();
}

size_t Painter::groupSurfacesKept() { return GroupSurfaces::forThisThread().kept(); }

}
