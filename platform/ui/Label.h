#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace ui {

// Text in one font and colour, or attributed text. Like the phone's label it takes no touches unless enabled.
class Label : public View {
public:
    explicit Label(const Rect& frame = {});

    const char* className() const override { return "Label"; }

    const std::string& text() const { return m_text; }
    // Replaces any attributed text.
    void setText(const std::string& text);
    const std::optional<AttributedString>& attributedText() const { return m_attributedText; }
    // Sets the plain text to the attributed text's string as well.
    void setAttributedText(std::optional<AttributedString> text);

    Font font() const { return m_font; }
    void setFont(const Font& font);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines); // 0 for any number
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);

    // A one-line label fits its whole text; a label of more lines wraps within the given width.
    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext&) override;

private:
    void textDidChangeSize();

    std::string m_text;
    std::optional<AttributedString> m_attributedText;
    Font m_font { Font::defaultFont() };
    Color m_textColor { Color::black() };
    TextAlignment m_textAlignment { TextAlignment::Left };
    int m_numberOfLines { 1 };
    LineBreakMode m_lineBreakMode { LineBreakMode::TruncateTail };
};

}
