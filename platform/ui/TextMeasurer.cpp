/*
 * Measures text through one shared, replaceable TextMeasurer and gives every measurer a default
 * caret placement and hit test built on its own measure and lineHeight. caretRect and offsetAt
 * both rebuild the same wrapped lines from those two calls, so the carets of a subclass that
 * supplies only them match its widths. FixedTextMeasurer takes widths from a per-character advance
 * rather than a font engine, decoding UTF-8 itself.
 */
#include "platform/ui/TextMeasurer.h"

#include "platform/ui/PangoTextMeasurer.h"
#include "platform/ui/TextEditing.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace ui {

namespace {

    // Guards s_shared, which shared creates on first use and setShared replaces.
    std::mutex s_sharedMutex;
    std::shared_ptr<TextMeasurer> s_shared;

    // The code point at offset and the bytes it takes; a stray byte stands for itself.
    std::pair<char32_t, size_t> decode(const std::string& text, size_t offset)
    {
        auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
        unsigned char lead = byte(offset);
        // The length comes from the lead byte alone; any byte that does not start a multi-byte
        // sequence, continuation bytes included, counts as one byte.
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut off by the end of the text decodes as its lead byte.
        if (length == 1 || offset + length > text.size())
            return { lead, 1 };
        // The lead keeps its low 5, 4 or 3 bits for lengths 2, 3 and 4, and each continuation adds
        // six more: bytes 0xC3 0xA9 give 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        char32_t code = lead & (0x3F >> (length - 1));
        for (size_t i = 1; i < length; ++i) {
            // A byte that is not a continuation stops decoding, so only the lead is consumed and
            // the next call starts at the following byte.
            if ((byte(offset + i) & 0xC0) != 0x80)
                return { lead, 1 };
            code = (code << 6) | (byte(offset + i) & 0x3F);
        }
        return { code, length };
    }

    // East Asian wide and full-width characters.
    bool isWide(char32_t c)
    {
        return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F)
            || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
            || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    }

    // A laid-out line as the byte range [start, end) and its measured width; line feeds fall
    // outside every range.
    struct Line {
        size_t start { 0 };
        size_t end { 0 };
        double width { 0 };
    };

    // The lines of text broken at line feeds and, within a width, before the character that would pass it.
    std::vector<Line> wrappedLines(
        const TextMeasurer& measurer, const std::string& text, const Font& font, double maxWidth)
    {
        // Measured with no width limit and one line, so only this range's own width counts.
        auto widthOf = [&](size_t start, size_t end) {
            return end > start ? measurer.measure(text.substr(start, end - start), font, 0, 1).width : 0.0;
        };
        auto boundaries = TextEditing::characterBoundaries(text);
        std::vector<Line> lines;
        Line line;
        for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
            size_t start = boundaries[i], end = boundaries[i + 1];
            // A line feed ends the line without joining it and the next line starts after it, so a
            // trailing feed leaves an empty last line.
            if (text[start] == '\n') {
                lines.push_back(line);
                line = { end, end, 0 };
                continue;
            }
            // The width is measured from the line's start rather than summed per character, so the
            // measurer's own spacing between characters counts.
            double width = widthOf(line.start, end);
            // A line with nothing on it keeps its first character even if that alone passes the
            // width. With characters 10 wide and maxWidth 25, "abc" gives [0,2) of width 20 and
            // then [2,3) of width 10.
            if (maxWidth > 0 && line.end > line.start && width > maxWidth) {
                lines.push_back(line);
                line = { start, end, widthOf(start, end) };
                continue;
            }
            line.end = end;
            line.width = width;
        }
        // Pushed even for empty text, so callers always get at least one line.
        lines.push_back(line);
        return lines;
    }

    // With no width limit every line starts at 0; centring a 40-wide line in 100 gives 30.
    double lineStartX(const Line& line, double maxWidth, TextAlignment alignment)
    {
        if (maxWidth <= 0)
            return 0;
        switch (alignment) {
        case TextAlignment::Center:
            return (maxWidth - line.width) / 2;
        case TextAlignment::Right:
            return maxWidth - line.width;
        default:
            return 0;
        }
    }

}

Rect TextMeasurer::caretRect(
    const std::string& text, const Font& font, double maxWidth, TextAlignment alignment, size_t byteOffset) const
{
    // An offset past the end is treated as the end.
    byteOffset = std::min(byteOffset, text.size());
    auto lines = wrappedLines(*this, text, font, maxWidth);
    // At a wrap the caret goes to the start of the next line.
    size_t index = 0;
    // The last line starting at or before the offset, so an offset equal to a wrapped line's start
    // lands on that later line.
    while (index + 1 < lines.size() && lines[index + 1].start <= byteOffset)
        ++index;
    auto& line = lines[index];
    // An offset on a line feed, just past its line's end, stays at the end of that line.
    size_t end = std::clamp(byteOffset, line.start, line.end);
    double x = lineStartX(line, maxWidth, alignment)
        + (end > line.start ? measure(text.substr(line.start, end - line.start), font, 0, 1).width : 0);
    double height = lineHeight(font);
    // Rows stack lineHeight apart from 0; the rect has no width.
    return { x, static_cast<double>(index) * height, 0, height };
}

size_t TextMeasurer::offsetAt(
    const std::string& text, const Font& font, double maxWidth, TextAlignment alignment, Point point) const
{
    auto lines = wrappedLines(*this, text, font, maxWidth);
    double height = lineHeight(font);
    // A point above the text gives a negative row and one below gives a row past the end; the
    // clamp puts them on the first or last line.
    double row = height > 0 ? std::floor(point.y / height) : 0;
    auto& line = lines[static_cast<size_t>(std::clamp(row, 0.0, static_cast<double>(lines.size() - 1)))];
    double x = point.x - lineStartX(line, maxWidth, alignment);
    size_t nearest = line.start;
    double previous = 0;
    // Only boundaries inside the chosen line count, and nearest starts at its start, so a point
    // left of the first character's middle gives the line start. With characters 10 wide and x 14,
    // the first middle at 5 is passed and the second at 15 is not, giving the offset after one
    // character.
    for (auto boundary : TextEditing::characterBoundaries(text)) {
        if (boundary <= line.start || boundary > line.end)
            continue;
        double width = measure(text.substr(line.start, boundary - line.start), font, 0, 1).width;
        // Past the middle of a character the caret goes after it.
        if (x < (previous + width) / 2)
            break;
        nearest = boundary;
        previous = width;
    }
    return nearest;
}

// Creates the pango measurer on first use when none has been set.
const TextMeasurer& TextMeasurer::shared()
{
    std::lock_guard lock(s_sharedMutex);
    if (!s_shared)
        s_shared = std::make_shared<PangoTextMeasurer>();
    return *s_shared;
}

// Null puts the pango measurer back.
void TextMeasurer::setShared(std::shared_ptr<TextMeasurer> measurer)
{
    std::lock_guard lock(s_sharedMutex);
    s_shared = std::move(measurer);
}

// Wraps and counts lines from advances alone: with advance 0.5 and size 10 a narrow character is 5
// wide and a wide one 10.
Size FixedTextMeasurer::measure(const std::string& text, const Font& font, double maxWidth, int maxLines) const
{
    // Empty text measures zero by zero, not one line high.
    if (text.empty())
        return {};
    double narrow = m_advance * font.size;
    std::vector<double> lines { 0 };
    for (size_t offset = 0; offset < text.size();) {
        auto [code, bytes] = decode(text, offset);
        offset += bytes;
        if (code == '\n') {
            lines.push_back(0);
            continue;
        }
        double advance = isWide(code) ? 2 * narrow : narrow;
        // A character breaks the line only when the line already has width, so one character wider
        // than maxWidth still fits on a line of its own.
        if (maxWidth > 0 && lines.back() > 0 && lines.back() + advance > maxWidth)
            lines.push_back(0);
        lines.back() += advance;
    }
    // Lines past maxLines are dropped, and their height with them.
    if (maxLines > 0 && lines.size() > static_cast<size_t>(maxLines))
        lines.resize(maxLines);
    double width = *std::max_element(lines.begin(), lines.end());
    // A positive maxWidth caps the reported width even when one character is wider.
    if (maxWidth > 0)
        width = std::min(width, maxWidth);
    // A trailing line feed counts an empty line: "ab\n" at size 10 is 10 wide and 2 × 12 = 24
    // high.
    return { width, lines.size() * lineHeight(font) };
}

}
