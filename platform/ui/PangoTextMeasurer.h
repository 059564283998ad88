#pragma once

#include "platform/ui/TextMeasurer.h"

#include <mutex>
#include <string>
#include <unordered_map>

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace ui {

// Measures with pangocairo in the font named by the "ui_font_family" setting (the bundled CJK font by default,
// "Sans" when that is not installed). A font's size in points is its pixel size at scale 1. Text is laid out as the
// painter lays it out, in pixels of the scale the screen is painted at (the font at its pixel size, no scale on
// pango's side), so that painting finds the fonts measuring loaded (each font at each pixel size is a font match
// and a face of its own). Unhinted metrics and glyphs placed where the font puts them, not on whole pixels, make
// the sizes in points the same at every scale.
class PangoTextMeasurer : public TextMeasurer {
public:
    PangoTextMeasurer();
    ~PangoTextMeasurer() override;
    PangoTextMeasurer(const PangoTextMeasurer&) = delete;
    PangoTextMeasurer& operator=(const PangoTextMeasurer&) = delete;

    Size measure(const std::string& text, const Font& font, double maxWidth, int maxLines) const override;
    double lineHeight(const Font& font) const override;
    Rect caretRect(const std::string& text, const Font& font, double maxWidth, TextAlignment alignment,
        size_t byteOffset) const override;
    size_t offsetAt(const std::string& text, const Font& font, double maxWidth, TextAlignment alignment,
        Point point) const override;

    // The scale the screen is painted at: 2 (a snapshot's) until the window says otherwise.
    static void setPaintingScale(double scale);

    // The painter lays text out with these, so that what it draws has the measured size.
    static std::string fontFamily();
    static void prepareContext(PangoContext* context);
    static void applyFont(PangoLayout* layout, const Font& font);

private:
    // Lays the text out in m_layout as the painter would, at its scale; the caller holds the lock.
    void layOut(const std::string& text, const Font& font, double maxWidth, double scale) const;
    Size measureAnew(const std::string& text, const Font& font, double maxWidth, int maxLines) const;

    mutable std::mutex m_mutex;
    cairo_t* m_cairo { nullptr };
    PangoLayout* m_layout { nullptr };
    // Screens measure the same texts at every layout pass; sizes are kept until there are too many.
    mutable std::unordered_map<std::string, Size> m_sizes;
};

}
