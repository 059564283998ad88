/*
 * Measures text with pango on a private 1x1 cairo surface. Text is laid out in device pixels at
 * the shared painting scale, and the extents are converted back to points. measure caches each
 * size under m_mutex, keyed by font, width, line limit, family and text. measureAnew, lineHeight,
 * caretRect and offsetAt all reuse the single m_layout, so each runs layOut and its queries under
 * the lock. Text that is not UTF-8 is measured with replacement characters, while caret and hit
 * queries on it go to the base TextMeasurer.
 */
#include "platform/ui/PangoTextMeasurer.h"

#include "platform/foundation/Settings.h"
#include "platform/ui/TextEditing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <pango/pangocairo.h>
#include <strings.h>

namespace ui {

namespace {

    constexpr const char* defaultFamily = "WenQuanYi Micro Hei";
    constexpr const char* fallbackFamily = "Sans";

    bool isInstalled(const std::string& family)
    {
        // The answer for each family name is kept for the life of the process, so the font map is
        // listed once per name. The static mutex serializes callers across every measurer.
        static std::mutex mutex;
        static std::map<std::string, bool> known;
        std::lock_guard lock(mutex);
        if (auto found = known.find(family); found != known.end())
            return found->second;
        PangoFontFamily** families = nullptr;
        int count = 0;
        pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
        bool installed = false;
        for (int i = 0; i < count && !installed; ++i)
            installed = strcasecmp(pango_font_family_get_name(families[i]), family.c_str()) == 0;
        g_free(families);
        known[family] = installed;
        return installed;
    }

    // Shared by every measurer. Each call reads it once into a local, so a single layout never
    // mixes two scales.
    std::atomic<double> s_paintingScale { 2 };

    // Text is laid out in the painter's device pixels (see the painter), and its sizes given in points.
    double points(int pangoUnits, double scale)
    {
        // Rounds up so text never gets less room than it needs. For example, 40960 units at scale
        // 2 is 40960 / 1024 / 2 = 20 points, and 41000 units gives 20.02, which rounds to 21.
        return std::ceil(static_cast<double>(pangoUnits) / PANGO_SCALE / scale);
    }

    // pango refuses text that is not UTF-8; such bytes are shown as replacement characters instead.
    void setText(PangoLayout* layout, const std::string& text)
    {
        if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
            pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
            return;
        }
        // g_utf8_make_valid returns a new NUL-terminated string, hence the length of -1 and the
        // g_free.
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
    }

}

PangoTextMeasurer::PangoTextMeasurer()
{
    // The surface only gives the cairo context a target. The context holds its own reference, so
    // releasing the surface here leaves it alive as long as m_cairo.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    m_cairo = cairo_create(surface);
    cairo_surface_destroy(surface);
    m_layout = pango_cairo_create_layout(m_cairo);
    prepareContext(pango_layout_get_context(m_layout));
    // The layout must be told that its context changed, or it keeps the font options it had before
    // prepareContext.
    pango_layout_context_changed(m_layout);
}

void PangoTextMeasurer::setPaintingScale(double scale)
{
    // Zero, negative, NaN and infinite scales are ignored, and the previous scale stays.
    if (scale > 0 && std::isfinite(scale))
        s_paintingScale = scale;
}

PangoTextMeasurer::~PangoTextMeasurer()
{
    g_object_unref(m_layout);
    cairo_destroy(m_cairo);
}

std::string PangoTextMeasurer::fontFamily()
{
    std::string family = foundation::Settings::shared().get("ui_font_family", defaultFamily);
    // The setting is read on every call, so a changed family applies to the next layout; measure's
    // cache key includes it too.
    return isInstalled(family) ? family : fallbackFamily;
}

// Unhinted metrics and unrounded glyph positions keep widths the same at every scale the painter draws at.
void PangoTextMeasurer::prepareContext(PangoContext* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

void PangoTextMeasurer::applyFont(PangoLayout* layout, const Font& font)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, fontFamily().c_str());
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size makes font.size a pixel size. Callers pass a font already scaled to device
    // pixels.
    pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    // A word too long for the width is broken between characters.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
}

Size PangoTextMeasurer::measure(const std::string& text, const Font& font, double maxWidth, int maxLines) const
{
    if (text.empty())
        return {};
    // The key holds the raw bytes of size, width, bold flag and line limit, then the family, a NUL
    // and the text. The NUL keeps the family "AB" with text "c" apart from the family "A" with
    // text "Bc".
    const double numbers[] { font.size, maxWidth };
    const int flags[] { font.bold ? 1 : 0, maxLines };
    std::string key(reinterpret_cast<const char*>(numbers), sizeof numbers);
    key.append(reinterpret_cast<const char*>(flags), sizeof flags);
    key += fontFamily();
    key += '\0';
    key += text;
    std::lock_guard lock(m_mutex);
    if (auto found = m_sizes.find(key); found != m_sizes.end())
        return found->second;
    // At 4096 entries the whole cache is emptied rather than trimmed.
    if (m_sizes.size() >= 4096)
        m_sizes.clear();
    // measureAnew runs under the lock because it uses the shared layout.
    return m_sizes[std::move(key)] = measureAnew(text, font, maxWidth, maxLines);
}

void PangoTextMeasurer::layOut(const std::string& text, const Font& font, double maxWidth, double scale) const
{
    setText(m_layout, text);
    applyFont(m_layout, font.scaledBy(scale));
    // A width too wide for pango's units (an unbounded one) is no limit at all.
    const double limit { maxWidth * scale * PANGO_SCALE };
    // -1 means no wrap width. A maxWidth of 0 or infinity gives -1, while 100 points at scale 2
    // gives 204800 units.
    pango_layout_set_width(m_layout,
        maxWidth > 0 && limit < static_cast<double>(std::numeric_limits<int>::max()) ? static_cast<int>(limit) : -1);
}

Size PangoTextMeasurer::measureAnew(const std::string& text, const Font& font, double maxWidth, int maxLines) const
{
    const double scale = s_paintingScale;
    layOut(text, font, maxWidth, scale);

    // With no line limit, or when the text fits within it, the extents of the whole layout are the
    // answer.
    if (maxLines <= 0 || pango_layout_get_line_count(m_layout) <= maxLines) {
        PangoRectangle logical;
        pango_layout_get_extents(m_layout, nullptr, &logical);
        return { points(logical.width, scale), points(logical.height, scale) };
    }
    int width = 0;
    int bottom = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(m_layout);
    // Otherwise only the first maxLines lines count: the widest of them, and the bottom of the
    // last one. Text of 5 lines with maxLines 2 gets the height of two lines.
    for (int line = 0; line < maxLines; ++line) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        width = std::max(width, logical.width);
        int top = 0;
        pango_layout_iter_get_line_yrange(iter, &top, &bottom);
        if (!pango_layout_iter_next_line(iter))
            break;
    }
    pango_layout_iter_free(iter);
    return { points(width, scale), points(bottom, scale) };
}

double PangoTextMeasurer::lineHeight(const Font& font) const
{
    std::lock_guard lock(m_mutex);
    const double scale = s_paintingScale;
    // A line of one space: the line height of the font itself, whatever the text.
    pango_layout_set_text(m_layout, " ", 1);
    applyFont(m_layout, font.scaledBy(scale));
    // The width is unbounded so nothing wraps, and the result is exactly one line.
    pango_layout_set_width(m_layout, -1);
    PangoRectangle logical;
    pango_layout_get_extents(m_layout, nullptr, &logical);
    return points(logical.height, scale);
}

namespace {

    PangoAlignment pangoAlignment(TextAlignment alignment)
    {
        switch (alignment) {
        case TextAlignment::Center:
            return PANGO_ALIGN_CENTER;
        case TextAlignment::Right:
            return PANGO_ALIGN_RIGHT;
        default:
            return PANGO_ALIGN_LEFT;
        }
    }

    bool isUtf8(const std::string& text)
    {
        return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
    }

}

Rect PangoTextMeasurer::caretRect(
    const std::string& text, const Font& font, double maxWidth, TextAlignment alignment, size_t byteOffset) const
{
    // Bytes that are not UTF-8 are replaced before pango lays them out, which moves every offset after them.
    if (!isUtf8(text))
        return TextMeasurer::caretRect(text, font, maxWidth, alignment, byteOffset);
    std::lock_guard lock(m_mutex);
    const double scale = s_paintingScale;
    layOut(text, font, maxWidth, scale);
    // The alignment applies only to this query and is reset to left afterwards. measureAnew and
    // lineHeight never set it and lay out left-aligned.
    pango_layout_set_alignment(m_layout, pangoAlignment(alignment));
    PangoRectangle strong;
    // An offset past the end is clamped to the text's length, which puts the caret after the last
    // character.
    pango_layout_get_cursor_pos(m_layout, static_cast<int>(std::min(byteOffset, text.size())), &strong, nullptr);
    pango_layout_set_alignment(m_layout, PANGO_ALIGN_LEFT);
    // Unlike points(), this does not round, so caret positions keep their fractions.
    auto inPoints = [scale](int units) { return static_cast<double>(units) / PANGO_SCALE / scale; };
    // The caret is a zero-width rectangle at pango's strong cursor, as tall as its line.
    return { inPoints(strong.x), inPoints(strong.y), 0, inPoints(strong.height) };
}

size_t PangoTextMeasurer::offsetAt(
    const std::string& text, const Font& font, double maxWidth, TextAlignment alignment, Point point) const
{
    if (!isUtf8(text))
        return TextMeasurer::offsetAt(text, font, maxWidth, alignment, point);
    int index = 0;
    int trailing = 0;
    {
        std::lock_guard lock(m_mutex);
        const double scale = s_paintingScale;
        layOut(text, font, maxWidth, scale);
        pango_layout_set_alignment(m_layout, pangoAlignment(alignment));
        auto inUnits
            = [scale](double points) { return static_cast<int>(std::clamp(points * scale * PANGO_SCALE, -1e9, 1e9)); };
        pango_layout_xy_to_index(m_layout, inUnits(point.x), inUnits(point.y), &index, &trailing);
        pango_layout_set_alignment(m_layout, PANGO_ALIGN_LEFT);
    }
    // A negative index counts as 0. trailing > 0 means the point is past the middle of the
    // character at index, so the caret goes to the next boundary. Otherwise
    // previousBoundary(offset + 1) snaps back to the start of the character holding that byte.
    auto offset = static_cast<size_t>(std::max(index, 0));
    if (offset >= text.size())
        return text.size();
    // Past the middle of a character the caret goes after it; pango's characters may be smaller than ours.
    return trailing > 0 ? TextEditing::nextBoundary(text, offset) : TextEditing::previousBoundary(text, offset + 1);
}
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its configuration and match results until the process ends, which LeakSanitizer reports
// from every program that lays out text. Weak, so that a program may give its own list.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
