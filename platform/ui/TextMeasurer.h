#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/GraphicsContext.h"

#include <memory>
#include <string>

namespace ui {

// Measures text as the painter lays it out. The app uses pango with the bundled CJK font; a test may set
// fixed metrics so that rules depending on widths are checked exactly.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    // The size of the text laid out within maxWidth (wrapping at word and character boundaries),
    // at most maxLines lines (0 for any number). A width of 0 or less means no limit.
    virtual Size measure(const std::string& text, const Font& font, double maxWidth, int maxLines) const = 0;
    // Height of one line of the font.
    virtual double lineHeight(const Font& font) const = 0;

    // The caret of text laid out within maxWidth and aligned there, as the painter wraps it: where it stands
    // before a byte offset (x, and its line's top and height, from the text's top-left; no width). Unless a
    // measurer knows its layout better, lines break at line feeds and before the character that would
    // pass the width.
    virtual Rect caretRect(
        const std::string& text, const Font& font, double maxWidth, TextAlignment alignment, size_t byteOffset) const;
    // The character boundary of that layout nearest a point; above or below the text, on its first or last line.
    virtual size_t offsetAt(
        const std::string& text, const Font& font, double maxWidth, TextAlignment alignment, Point point) const;

    static const TextMeasurer& shared();
    static void setShared(std::shared_ptr<TextMeasurer> measurer);
};

// Each character is `advance` × font size wide (CJK characters twice that), lines are 1.2 × the size high.
class FixedTextMeasurer : public TextMeasurer {
public:
    explicit FixedTextMeasurer(double advance = 0.5)
        : m_advance(advance)
    {
    }
    Size measure(const std::string& text, const Font& font, double maxWidth, int maxLines) const override;
    double lineHeight(const Font& font) const override { return font.size * 1.2; }

private:
    double m_advance;
};

}
