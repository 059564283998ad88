#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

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
