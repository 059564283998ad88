/*
 * Shows plain or attributed text, keeping m_text equal to the attributed string's text. Setters
 * that can change the text's size go through textDidChangeSize, which asks the superview for
 * layout and repaints; colour, alignment and line-break setters only repaint. Every setter except
 * setAttributedText returns early on an unchanged value. sizeThatFits measures with the shared
 * TextMeasurer, and when runs carry their own fonts it either measures the wrapped text in the
 * largest font or adds up the width of each run.
 */
#include "platform/ui/Label.h"

#include "platform/ui/TextMeasurer.h"

#include <algorithm>
#include <set>

namespace ui {

Label::Label(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void Label::setText(const std::string& text)
{
    // Plain text equal to the attributed string's text still replaces it, so that its attributes
    // are dropped.
    if (text == m_text && !m_attributedText)
        return;
    m_text = text;
    m_attributedText.reset();
    textDidChangeSize();
}

void Label::setAttributedText(std::optional<AttributedString> text)
{
    // A nullopt leaves the plain text empty.
    m_text = text ? text->string() : std::string();
    m_attributedText = std::move(text);
    textDidChangeSize();
}

// Setting what is already there changes nothing: a superview's layout pass that sets its labels every
// time must not mark itself for another pass and the window for a repaint.
void Label::setFont(const Font& font)
{
    if (font == m_font)
        return;
    m_font = font;
    textDidChangeSize();
}

void Label::setTextColor(const Color& color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    if (alignment == m_textAlignment)
        return;
    m_textAlignment = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    // Negative counts clamp to 0, which means any number of lines, so setting -1 when the count is
    // already 0 changes nothing.
    if (std::max(lines, 0) == m_numberOfLines)
        return;
    m_numberOfLines = std::max(lines, 0);
    textDidChangeSize();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    if (mode == m_lineBreakMode)
        return;
    m_lineBreakMode = mode;
    setNeedsDisplay();
}

// The superview may place this label by its text's size.
void Label::textDidChangeSize()
{
    if (auto parent = superview())
        parent->setNeedsLayout();
    setNeedsDisplay();
}

Size Label::sizeThatFits(Size size) const
{
    if (m_text.empty())
        return {};
    auto& measurer = TextMeasurer::shared();
    // A one-line label passes width 0 so that its whole text is measured, as the header promises.
    double maxWidth = m_numberOfLines == 1 ? 0 : size.width;
    bool hasFonts = false;
    if (m_attributedText) {
        for (auto& run : m_attributedText->runs())
            hasFonts = hasFonts || run.attributes.font.has_value();
    }
    if (!hasFonts)
        return measurer.measure(m_text, m_font, maxWidth, m_numberOfLines);

    // Runs in other fonts: one line is the sum of its pieces; wrapped text is measured in the largest font.
    std::set<size_t> cuts { 0, m_attributedText->length() };
    Font largest = m_font;
    for (auto& run : m_attributedText->runs()) {
        cuts.insert(run.location);
        cuts.insert(run.location + run.length);
        if (run.attributes.font && run.attributes.font->size > largest.size)
            largest = *run.attributes.font;
    }
    // Text with line breaks is not summed piece by piece; all of it is measured in the largest
    // font.
    if (m_numberOfLines != 1 && m_text.find('\n') != std::string::npos)
        return measurer.measure(m_text, largest, maxWidth, m_numberOfLines);
    if (m_numberOfLines != 1 && size.width > 0) {
        Size wrapped = measurer.measure(m_text, largest, maxWidth, m_numberOfLines);
        // Taller than one and a half lines means the text really wraps: with a line height of 20,
        // a height of 40 passes the limit of 30, while a height of 20 falls through to summing.
        if (wrapped.height > measurer.lineHeight(largest) * 1.5)
            return wrapped;
    }
    Size total;
    for (auto it = cuts.begin(); std::next(it) != cuts.end(); ++it) {
        // Converts character positions into byte offsets into m_text for substr.
        size_t from = m_attributedText->byteOffset(*it);
        size_t to = m_attributedText->byteOffset(*std::next(it));
        if (to <= from)
            continue;
        // A span uses the font of the run it starts in, or the label's own font when that run sets
        // none.
        Font font = m_attributedText->attributesAt(*it).font.value_or(m_font);
        Size piece = measurer.measure(m_text.substr(from, to - from), font, 0, 1);
        total.width += piece.width;
        // Pieces sit side by side: their widths add up and the tallest piece gives the height.
        total.height = std::max(total.height, piece.height);
    }
    return total;
}

void Label::draw(GraphicsContext& context)
{
    if (m_text.empty())
        return;
    // Plain text is drawn as an attributed string with no runs, in the label's font and colour.
    AttributedString text = m_attributedText.value_or(AttributedString(m_text));
    context.drawText(text, bounds(), m_font, m_textColor, m_textAlignment, m_lineBreakMode, m_numberOfLines, true);
}

}
