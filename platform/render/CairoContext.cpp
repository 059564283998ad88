#include "platform/render/CairoContext.h"

#include "platform/render/ImageReductions.h"
#include "platform/render/ScaledImages.h"
#include "platform/ui/PangoTextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <pango/pangocairo.h>
#include <set>

namespace render {

namespace {

    guint16 channel(double value) { return static_cast<guint16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535)); }

    // The device pixels to a point of a drawing that is only scaled (and moved), alike in both directions; 1 for
    // any other. Text is laid out in device pixels where it can be: pango takes a font's metrics from a layout
    // of its own at the font's pixel size under the drawing's scale once more, so every font laid out under a
    // scale would be looked for a second time at twice its size.
    double pixelsPerPoint(cairo_t* cairo)
    {
        cairo_matrix_t matrix;
        cairo_get_matrix(cairo, &matrix);
        bool onlyScaled = matrix.xy == 0 && matrix.yx == 0 && matrix.xx == matrix.yy;
        return onlyScaled && matrix.xx > 0 && std::isfinite(matrix.xx) ? matrix.xx : 1;
    }

    PangoFontDescription* describe(const ui::Font& font)
    {
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, ui::PangoTextMeasurer::fontFamily().c_str());
        pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
        return description;
    }

    void insert(PangoAttrList* list, PangoAttribute* attribute, guint start, guint end)
    {
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(list, attribute);
    }

    // A struck-through range of the text, in bytes. pango places the line by the font's strikeout metric,
    // which the bundled font puts near the baseline, so these are drawn by hand through the middle of the text.
    struct Strike {
        int start { 0 };
        int end { 0 };
        ui::Color color;
        double fontSize { 17 };
    };

    // Runs may overlap, so the text is cut at every run edge and each piece gets the attributes in force there.
    // The runs' fonts are given at scale times their size, as font is.
    PangoAttrList* attributeList(const ui::AttributedString& text, const ui::Font& font, double scale,
        const ui::Color& color, std::vector<Strike>& strikes)
    {
        if (text.runs().empty())
            return nullptr;
        std::set<size_t> edges { 0, text.length() };
        for (auto& run : text.runs()) {
            edges.insert(run.location);
            edges.insert(run.location + run.length);
        }
        PangoAttrList* list = pango_attr_list_new();
        for (auto edge = edges.begin(); std::next(edge) != edges.end(); ++edge) {
            auto attributes = text.attributesAt(*edge);
            auto start = static_cast<guint>(text.byteOffset(*edge));
            auto end = static_cast<guint>(text.byteOffset(*std::next(edge)));
            if (start >= end)
                continue;
            if (attributes.font) {
                PangoFontDescription* description = describe(attributes.font->scaledBy(scale));
                insert(list, pango_attr_font_desc_new(description), start, end);
                pango_font_description_free(description);
            }
            if (auto& color = attributes.color) {
                insert(list,
                    pango_attr_foreground_new(channel(color->red), channel(color->green), channel(color->blue)), start,
                    end);
                if (color->alpha < 1)
                    insert(
                        list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(color->alpha))), start, end);
            }
            if (attributes.strikethrough) {
                strikes.push_back({ static_cast<int>(start), static_cast<int>(end),
                    attributes.strikethroughColor.value_or(attributes.color.value_or(color)),
                    attributes.font ? attributes.font->size * scale : font.size });
            }
            if (attributes.underline)
                insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
        }
        return list;
    }

    // Draws the strikes of a layout shown with its top-left corner at the current point's origin.
    void drawStrikes(cairo_t* cairo, PangoLayout* layout, const std::vector<Strike>& strikes)
    {
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            double baseline = static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
            for (auto& strike : strikes) {
                int start = std::max(strike.start, line->start_index);
                int end = std::min(strike.end, line->start_index + line->length);
                if (start >= end)
                    continue;
                int* ranges = nullptr;
                int count = 0;
                pango_layout_line_get_x_ranges(line, start, end, &ranges, &count);
                // A line of whole device pixels stays crisp.
                double scale = 1;
                double zero = 0;
                cairo_user_to_device_distance(cairo, &zero, &scale);
                double thickness = std::max(1.0, std::round(strike.fontSize / 17 * scale)) / scale;
                double x = 0;
                double top = baseline - strike.fontSize * 0.35 - thickness / 2;
                cairo_user_to_device(cairo, &x, &top);
                top = std::round(top);
                cairo_device_to_user(cairo, &x, &top);
                cairo_set_source_rgba(
                    cairo, strike.color.red, strike.color.green, strike.color.blue, strike.color.alpha);
                for (int i = 0; i < count; ++i) {
                    double x0 = static_cast<double>(ranges[2 * i]) / PANGO_SCALE;
                    double x1 = static_cast<double>(ranges[2 * i + 1]) / PANGO_SCALE;
                    cairo_rectangle(cairo, x0, top, x1 - x0, thickness);
                }
                cairo_fill(cairo);
                g_free(ranges);
            }
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
    }

    PangoEllipsizeMode ellipsizeMode(ui::LineBreakMode mode)
    {
        switch (mode) {
        case ui::LineBreakMode::TruncateHead:
            return PANGO_ELLIPSIZE_START;
        case ui::LineBreakMode::TruncateMiddle:
            return PANGO_ELLIPSIZE_MIDDLE;
        case ui::LineBreakMode::TruncateTail:
            return PANGO_ELLIPSIZE_END;
        default:
            return PANGO_ELLIPSIZE_NONE;
        }
    }

    PangoAlignment pangoAlignment(ui::TextAlignment alignment)
    {
        switch (alignment) {
        case ui::TextAlignment::Center:
            return PANGO_ALIGN_CENTER;
        case ui::TextAlignment::Right:
            return PANGO_ALIGN_RIGHT;
        default:
            return PANGO_ALIGN_LEFT;
        }
    }

    // The bottom of the given number of lines, in pango units.
    int bottomOfLines(PangoLayout* layout, int lines)
    {
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        int top = 0;
        int bottom = 0;
        for (int line = 0; line < lines; ++line) {
            pango_layout_iter_get_line_yrange(iter, &top, &bottom);
            if (!pango_layout_iter_next_line(iter))
                break;
        }
        pango_layout_iter_free(iter);
        return bottom;
    }

    // Whether a size in device pixels is whole, so that a copy of that many pixels lands on them exactly.
    bool wholePixels(double pixels) { return std::abs(pixels - std::round(pixels)) < 1e-3; }

    // Where an image of the given size in points goes in rect for a content mode.
    ui::Rect placeImage(ui::Size image, const ui::Rect& rect, ui::ContentMode mode)
    {
        auto centred = [&](double width, double height) {
            return ui::Rect(rect.midX() - width / 2, rect.midY() - height / 2, width, height);
        };
        switch (mode) {
        case ui::ContentMode::ScaleToFill:
            return rect;
        case ui::ContentMode::ScaleAspectFit:
        case ui::ContentMode::ScaleAspectFill: {
            double sx = rect.width() / image.width;
            double sy = rect.height() / image.height;
            double s = mode == ui::ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            return centred(image.width * s, image.height * s);
        }
        case ui::ContentMode::Center:
            return centred(image.width, image.height);
        case ui::ContentMode::Top:
            return { rect.midX() - image.width / 2, rect.minY(), image.width, image.height };
        case ui::ContentMode::Left:
            return { rect.minX(), rect.midY() - image.height / 2, image.width, image.height };
        }
        return rect;
    }

    // Everything a laid-out text depends on: the text, its attributes and font, the way it breaks and its
    // width, and the drawing's scale and rotation (its translation does not matter to pango).
    std::string layoutKey(cairo_t* cairo, PangoAttrList* attributes, const ui::Font& font, ui::TextAlignment alignment,
        ui::LineBreakMode lineBreak, int width, int height, const std::string& text)
    {
        cairo_matrix_t matrix;
        cairo_get_matrix(cairo, &matrix);
        const double numbers[] { matrix.xx, matrix.yx, matrix.xy, matrix.yy, font.size };
        const int flags[] { font.bold ? 1 : 0, static_cast<int>(alignment), static_cast<int>(lineBreak), width,
            height };
        std::string key(reinterpret_cast<const char*>(numbers), sizeof numbers);
        key.append(reinterpret_cast<const char*>(flags), sizeof flags);
        key += ui::PangoTextMeasurer::fontFamily();
        key += '\0';
        if (attributes) {
            gchar* described = pango_attr_list_to_string(attributes);
            key += described;
            g_free(described);
        }
        key += '\0';
        key += text;
        return key;
    }
}

CairoContext::CairoContext(cairo_t* cairo, double scale)
    : m_cairo(cairo_reference(cairo))
    , m_scale(scale)
    , m_layouts(TextLayoutCache::forThisThread())
{
    cairo_scale(m_cairo, scale, scale);
}

CairoContext::~CairoContext() { cairo_destroy(m_cairo); }

ui::Rect CairoContext::clipExtents() const
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(m_cairo, &x0, &y0, &x1, &y1);
    return { x0, y0, x1 - x0, y1 - y0 };
}

void CairoContext::save()
{
    cairo_save(m_cairo);
    m_alpha.push_back(m_alpha.back());
}

void CairoContext::restore()
{
    cairo_restore(m_cairo);
    if (m_alpha.size() > 1)
        m_alpha.pop_back();
}

void CairoContext::translate(double dx, double dy) { cairo_translate(m_cairo, dx, dy); }

void CairoContext::scale(double sx, double sy) { cairo_scale(m_cairo, sx, sy); }

void CairoContext::clipToRect(const ui::Rect& rect, double cornerRadius)
{
    roundedRectPath(rect, cornerRadius);
    cairo_clip(m_cairo);
}

void CairoContext::setAlpha(double alpha) { m_alpha.back() *= std::clamp(alpha, 0.0, 1.0); }

void CairoContext::setSource(const ui::Color& color)
{
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha * m_alpha.back());
}

void CairoContext::roundedRectPath(const ui::Rect& rect, double radius)
{
    radius = std::min({ radius, rect.width() / 2, rect.height() / 2 });
    if (radius <= 0) {
        cairo_rectangle(m_cairo, rect.x(), rect.y(), rect.width(), rect.height());
        return;
    }
    constexpr double quarter = M_PI / 2;
    cairo_new_sub_path(m_cairo);
    cairo_arc(m_cairo, rect.maxX() - radius, rect.minY() + radius, radius, -quarter, 0);
    cairo_arc(m_cairo, rect.maxX() - radius, rect.maxY() - radius, radius, 0, quarter);
    cairo_arc(m_cairo, rect.minX() + radius, rect.maxY() - radius, radius, quarter, 2 * quarter);
    cairo_arc(m_cairo, rect.minX() + radius, rect.minY() + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(m_cairo);
}

void CairoContext::fillRect(const ui::Rect& rect, const ui::Color& color, double cornerRadius)
{
    if (rect.isEmpty() || color.alpha <= 0)
        return;
    roundedRectPath(rect, cornerRadius);
    setSource(color);
    cairo_fill(m_cairo);
}

void CairoContext::strokeRect(const ui::Rect& rect, const ui::Color& color, double lineWidth, double cornerRadius)
{
    if (rect.isEmpty() || lineWidth <= 0 || color.alpha <= 0)
        return;
    double half = lineWidth / 2;
    roundedRectPath(rect.inset({ half, half, half, half }), std::max(0.0, cornerRadius - half));
    setSource(color);
    cairo_set_line_width(m_cairo, lineWidth);
    cairo_stroke(m_cairo);
}

void CairoContext::fillEllipse(const ui::Rect& rect, const ui::Color& color)
{
    if (rect.isEmpty() || color.alpha <= 0)
        return;
    cairo_save(m_cairo);
    cairo_translate(m_cairo, rect.midX(), rect.midY());
    cairo_scale(m_cairo, rect.width() / 2, rect.height() / 2);
    cairo_new_sub_path(m_cairo);
    cairo_arc(m_cairo, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_cairo);
    setSource(color);
    cairo_fill(m_cairo);
}

void CairoContext::drawLine(ui::Point from, ui::Point to, const ui::Color& color, double lineWidth)
{
    if (lineWidth <= 0 || color.alpha <= 0)
        return;
    cairo_move_to(m_cairo, from.x, from.y);
    cairo_line_to(m_cairo, to.x, to.y);
    setSource(color);
    cairo_set_line_width(m_cairo, lineWidth);
    cairo_stroke(m_cairo);
}

void CairoContext::fillPolygon(const std::vector<ui::Point>& points, const ui::Color& color)
{
    if (points.size() < 3 || color.alpha <= 0)
        return;
    cairo_move_to(m_cairo, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(m_cairo, points[i].x, points[i].y);
    cairo_close_path(m_cairo);
    setSource(color);
    cairo_fill(m_cairo);
}

void CairoContext::drawImage(const ui::Image& image, const ui::Rect& rect, ui::ContentMode mode)
{
    if (image.isEmpty() || rect.isEmpty() || m_alpha.back() <= 0)
        return;
    auto target = placeImage(image.size(), rect, mode);
    if (target.isEmpty())
        return;
    // A picture drawn again at the size it was drawn before comes from a copy already filtered to the pixels
    // it fills. Otherwise a picture shrunk well below its pixels is drawn from a halved copy, which cairo
    // samples at no more than a third off its size instead of filtering every pixel of the original.
    ui::Image drawn = image;
    cairo_matrix_t matrix;
    cairo_get_matrix(m_cairo, &matrix);
    if (matrix.xy == 0 && matrix.yx == 0) {
        double pixelsWide = std::abs(matrix.xx) * target.width();
        double pixelsHigh = std::abs(matrix.yy) * target.height();
        if (wholePixels(pixelsWide) && wholePixels(pixelsHigh))
            drawn = ScaledImages::forThisThread().forSize(
                image, static_cast<int>(std::lround(pixelsWide)), static_cast<int>(std::lround(pixelsHigh)));
        if (drawn == image) {
            double share = std::max(pixelsWide / image.pixelWidth(), pixelsHigh / image.pixelHeight());
            drawn = ImageReductions::forThisThread().forScale(image, share);
        }
    }
    int width = drawn.pixelWidth();
    int height = drawn.pixelHeight();
    // cairo only reads a surface that is a source, so the image's pixels are lent to it without a copy. An
    // opaque picture is lent as such, so that it replaces what lies below instead of being blended with it.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(drawn.pixels().data()));
    auto format = drawn.isOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        data, format, width, height, cairo_format_stride_for_width(format, width));

    cairo_save(m_cairo);
    cairo_rectangle(m_cairo, target.x(), target.y(), target.width(), target.height());
    cairo_clip(m_cairo);
    cairo_translate(m_cairo, target.x(), target.y());
    cairo_scale(m_cairo, target.width() / width, target.height() / height);
    cairo_set_source_surface(m_cairo, surface, 0, 0);
    // Padding keeps the edges of a scaled image sharp instead of fading into transparency.
    cairo_pattern_set_extend(cairo_get_source(m_cairo), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(m_cairo), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(m_cairo, m_alpha.back());
    cairo_restore(m_cairo);
    cairo_surface_destroy(surface);
}

void CairoContext::drawText(const ui::AttributedString& text, const ui::Rect& rect, const ui::Font& font,
    const ui::Color& color, ui::TextAlignment alignment, ui::LineBreakMode lineBreak, int lines,
    bool verticallyCentered)
{
    auto& utf8 = text.string();
    if (utf8.empty() || rect.width() <= 0 || m_alpha.back() <= 0)
        return;
    double scale = pixelsPerPoint(m_cairo);
    cairo_save(m_cairo);
    cairo_scale(m_cairo, 1 / scale, 1 / scale);
    drawTextInPixels(text, ui::Rect(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale),
        font.scaledBy(scale), scale, color, alignment, lineBreak, lines, verticallyCentered);
    cairo_restore(m_cairo);
}

void CairoContext::drawTextInPixels(const ui::AttributedString& text, const ui::Rect& rect, const ui::Font& font,
    double scale, const ui::Color& color, ui::TextAlignment alignment, ui::LineBreakMode lineBreak, int lines,
    bool verticallyCentered)
{
    auto& utf8 = text.string();

    PangoAttrList* attributes = nullptr;
    std::vector<Strike> strikes;
    bool valid = g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr);
    // The runs' offsets are meaningless once bad bytes are replaced, so such text is drawn plain.
    if (valid)
        attributes = attributeList(text, font, scale, color, strikes);
    auto ellipsize = ellipsizeMode(lineBreak);
    // One clipped line is laid out unbounded and placed by hand, since pango would wrap it at any width.
    bool unboundedLine = lines == 1 && ellipsize == PANGO_ELLIPSIZE_NONE;
    int width = unboundedLine ? -1 : static_cast<int>(rect.width() * PANGO_SCALE);
    int height = ellipsize == PANGO_ELLIPSIZE_NONE ? -1
        : lines > 0                                ? -lines
                                                   : static_cast<int>(rect.height() * PANGO_SCALE);

    std::string key = layoutKey(
        m_cairo, attributes, font, unboundedLine ? ui::TextAlignment::Left : alignment, lineBreak, width, height, utf8);
    PangoLayout* layout = m_layouts.find(key);
    if (!layout) {
        layout = m_layouts.makeLayout(m_cairo);
        if (valid) {
            pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
        } else {
            gchar* made = g_utf8_make_valid(utf8.data(), static_cast<gssize>(utf8.size()));
            pango_layout_set_text(layout, made, -1);
            g_free(made);
        }
        pango_layout_set_attributes(layout, attributes);
        ui::PangoTextMeasurer::applyFont(layout, font);
        if (lineBreak == ui::LineBreakMode::CharWrap)
            pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
        pango_layout_set_ellipsize(layout, ellipsize);
        pango_layout_set_width(layout, width);
        pango_layout_set_height(layout, height);
        pango_layout_set_alignment(layout, unboundedLine ? PANGO_ALIGN_LEFT : pangoAlignment(alignment));
        m_layouts.insert(std::move(key), layout);
    }
    if (attributes)
        pango_attr_list_unref(attributes);

    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double textHeight = static_cast<double>(logical.height) / PANGO_SCALE;
    // pango limits lines only when it ellipsizes; otherwise the lines past the limit are clipped off.
    bool clipLines = lines > 0 && pango_layout_get_line_count(layout) > lines;
    if (clipLines)
        textHeight = static_cast<double>(bottomOfLines(layout, lines)) / PANGO_SCALE;

    double x = rect.x();
    if (unboundedLine) {
        double slack = rect.width() - static_cast<double>(logical.width) / PANGO_SCALE;
        if (slack > 0 && alignment == ui::TextAlignment::Center)
            x += slack / 2;
        else if (slack > 0 && alignment == ui::TextAlignment::Right)
            x += slack;
    }
    double y = verticallyCentered ? rect.y() + (rect.height() - textHeight) / 2 : rect.y();

    double alpha = m_alpha.back();
    cairo_save(m_cairo);
    // Glyphs may reach a little past their line's logical box, so only the cut edges are clipped.
    constexpr double margin = 1000;
    if (unboundedLine) {
        cairo_rectangle(m_cairo, rect.x(), y - margin, rect.width(), textHeight + 2 * margin);
        cairo_clip(m_cairo);
    } else if (clipLines) {
        cairo_rectangle(m_cairo, x - margin, y - margin, rect.width() + 2 * margin, textHeight + margin);
        cairo_clip(m_cairo);
    }
    if (alpha < 1)
        cairo_push_group(m_cairo);
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha);
    cairo_move_to(m_cairo, x, y);
    pango_cairo_show_layout(m_cairo, layout);
    if (!strikes.empty()) {
        cairo_translate(m_cairo, x, y);
        drawStrikes(m_cairo, layout, strikes);
    }
    if (alpha < 1) {
        cairo_pop_group_to_source(m_cairo);
        cairo_paint_with_alpha(m_cairo, alpha);
    }
    cairo_restore(m_cairo);
}

}
