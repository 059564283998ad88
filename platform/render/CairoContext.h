#pragma once

#include "platform/render/TextLayoutCache.h"
#include "platform/ui/GraphicsContext.h"

#include <utility>
#include <vector>

typedef struct _cairo cairo_t;

namespace render {

// The toolkit's drawing calls on a cairo context whose user space is points: the context is scaled by the
// device scale when it is made, so a 375 x 667 point screen fills a 750 x 1334 pixel surface at 2x.
class CairoContext final : public ui::GraphicsContext {
public:
    explicit CairoContext(cairo_t* cairo, double scale = 2);
    ~CairoContext() override;
    CairoContext(const CairoContext&) = delete;
    CairoContext& operator=(const CairoContext&) = delete;

    cairo_t* cairo() const { return m_cairo; }
    // Draws on another cairo context from now on (a group's, with the same matrix), keeping this one's own
    // state; answers the context drawn on before. The caller owns both and puts the first back.
    cairo_t* redirect(cairo_t* cairo)
    {
        std::swap(m_cairo, cairo);
        return cairo;
    }
    double scale() const { return m_scale; }
    // The current clip in user space (points, in the coordinates drawing is in now).
    ui::Rect clipExtents() const;

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy);
    void clipToRect(const ui::Rect& rect, double cornerRadius) override;
    void setAlpha(double alpha) override;

    void fillRect(const ui::Rect& rect, const ui::Color& color, double cornerRadius = 0) override;
    // The line lies inside the rect, as a layer's border does.
    void strokeRect(const ui::Rect& rect, const ui::Color& color, double lineWidth, double cornerRadius = 0) override;
    void fillEllipse(const ui::Rect& rect, const ui::Color& color) override;
    void drawLine(ui::Point from, ui::Point to, const ui::Color& color, double lineWidth) override;
    void fillPolygon(const std::vector<ui::Point>& points, const ui::Color& color) override;
    void drawImage(
        const ui::Image& image, const ui::Rect& rect, ui::ContentMode mode = ui::ContentMode::ScaleToFill) override;
    void drawText(const ui::AttributedString& text, const ui::Rect& rect, const ui::Font& font, const ui::Color& color,
        ui::TextAlignment alignment, ui::LineBreakMode lineBreak, int lines, bool verticallyCentered) override;

private:
    // drawText with the drawing's scale taken out: rect and font are in device pixels, scale to a point.
    void drawTextInPixels(const ui::AttributedString& text, const ui::Rect& rect, const ui::Font& font, double scale,
        const ui::Color& color, ui::TextAlignment alignment, ui::LineBreakMode lineBreak, int lines,
        bool verticallyCentered);
    void setSource(const ui::Color& color);
    void roundedRectPath(const ui::Rect& rect, double radius);

    cairo_t* m_cairo { nullptr };
    double m_scale { 2 };
    // setAlpha multiplies into the top of this stack; save and restore push and pop it with cairo's state.
    std::vector<double> m_alpha { 1 };
    TextLayoutCache& m_layouts;
};

}
