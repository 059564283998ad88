/*
 * Splits UTF-8 text into the characters a user sees and answers caret questions about them. decode
 * turns the bytes into code points with their byte offsets; lastStartIndex walks back from an end
 * over extending marks, joiner links and regional-indicator pairs to find where the last character
 * starts; characterBoundaries repeats that walk to collect every boundary. Each public helper
 * decodes the whole text on every call, so its cost grows with the text's length. span turns byte
 * offsets into UTF-16 positions, and filterCodePoints rebuilds text from the code points it keeps.
 */
#include "platform/ui/TextEditing.h"

#include "platform/foundation/Utf8.h"
#include "platform/ui/AttributedString.h"

#include <algorithm>
#include <vector>

namespace ui::TextEditing {

namespace {

    // A decoded code point with the byte offset and byte length it takes in the text; an invalid
    // byte also gets length 1.
    struct CodePoint {
        char32_t value { 0 };
        size_t offset { 0 };
        size_t length { 1 };
    };

    // A byte that does not start a well-formed sequence counts as one code point of its own (U+FFFD), so
    // broken text is still deleted piece by piece instead of getting stuck.
    CodePoint decodeAt(const std::string& text, size_t offset)
    {
        // Bytes are read as unsigned so that the lead-byte masks below compare against 0x80 and
        // up, not against negative chars.
        auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
        unsigned char lead = byte(offset);
        CodePoint invalid { 0xFFFD, offset, 1 };
        if (lead < 0x80)
            return { lead, offset, 1 };
        size_t length = 0;
        char32_t value = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return invalid;
        }
        // A sequence cut off by the text's end is invalid: only its lead byte is used up, and
        // decoding resumes at the next byte.
        if (offset + length > text.size())
            return invalid;
        for (size_t i = 1; i < length; ++i) {
            unsigned char next = byte(offset + i);
            if ((next & 0xC0) != 0x80)
                return invalid;
            // Each continuation byte adds six bits; e.g. 0xC3 0xA9 gives (0x03 << 6) | 0x29 =
            // 0xE9.
            value = (value << 6) | (next & 0x3F);
        }
        // Indexed by sequence length, this rejects overlong encodings, surrogate halves and values
        // above U+10FFFF, as UTF-8 requires.
        static constexpr char32_t minimum[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return invalid;
        return { value, offset, length };
    }

    std::vector<CodePoint> decode(const std::string& text)
    {
        std::vector<CodePoint> points;
        // Each step advances by the point's length, which is at least 1, so the loop always ends
        // and the offsets cover the text without gaps.
        for (size_t offset = 0; offset < text.size();) {
            auto point = decodeAt(text, offset);
            points.push_back(point);
            offset += point.length;
        }
        return points;
    }

    constexpr char32_t zeroWidthJoiner = 0x200D;

    bool extendsPrevious(char32_t c)
    {
        return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
            || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F)
            || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF)
            || c == zeroWidthJoiner;
    }

    bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

}

namespace {

    // The index of the code point where the last character of points[0, end) starts; end > 0.
    size_t lastStartIndex(const std::vector<CodePoint>& points, size_t end)
    {
        size_t i = end - 1;
        for (;;) {
            // Skips back over extending code points but never past index 0, so text that starts
            // with a mark still has a character starting at 0.
            while (i > 0 && extendsPrevious(points[i].value))
                --i;
            // A base preceded by a joiner belongs to the character before the joiner, and the walk
            // restarts there, so A ZWJ B ZWJ C collapses into one character; i >= 2 ensures
            // something stands before the joiner.
            if (i >= 2 && points[i - 1].value == zeroWidthJoiner) {
                i -= 2;
                continue;
            }
            break;
        }
        if (isRegionalIndicator(points[i].value)) {
            // Flags are pairs of indicators counted from the start of the run.
            size_t run = 0;
            // Counts the indicators in the run that ends at i. With four, run is 4 (even), so i
            // steps back one and the last two form a flag; with three, the last indicator stands
            // alone.
            for (size_t j = i + 1; j-- > 0 && isRegionalIndicator(points[j].value);)
                ++run;
            if (run % 2 == 0)
                --i;
        }
        return i;
    }

}

size_t lastCharacterStart(const std::string& text)
{
    auto points = decode(text);
    if (points.empty())
        return 0;
    return points[lastStartIndex(points, points.size())].offset;
}

std::vector<size_t> characterBoundaries(const std::string& text)
{
    auto points = decode(text);
    std::vector<size_t> boundaries { text.size() };
    // Walks back one character at a time, and each start becomes the next end, so boundaries are
    // collected last to first and then reversed. Empty text leaves just {0}, which gives a
    // characterCount of 0.
    for (size_t end = points.size(); end > 0;) {
        end = lastStartIndex(points, end);
        boundaries.push_back(points[end].offset);
    }
    std::reverse(boundaries.begin(), boundaries.end());
    return boundaries;
}

size_t characterCount(const std::string& text) { return characterBoundaries(text).size() - 1; }

size_t previousBoundary(const std::string& text, size_t byteOffset)
{
    byteOffset = std::min(byteOffset, text.size());
    auto boundaries = characterBoundaries(text);
    // lower_bound finds the first boundary at or after the offset, so the one before it lies
    // strictly before. A caret at a boundary moves a whole character left, one inside a character
    // goes to that character's start, and offset 0 stays 0.
    auto after = std::lower_bound(boundaries.begin(), boundaries.end(), byteOffset);
    return after == boundaries.begin() ? 0 : *(after - 1);
}

size_t nextBoundary(const std::string& text, size_t byteOffset)
{
    auto boundaries = characterBoundaries(text);
    // upper_bound finds the first boundary strictly after the offset, so the caret always moves
    // forward; at or past the end it returns the text's size.
    auto after = std::upper_bound(boundaries.begin(), boundaries.end(), byteOffset);
    return after == boundaries.end() ? text.size() : *after;
}

Span span(const std::string& text, size_t byteStart, size_t byteEnd)
{
    byteStart = std::min(byteStart, text.size());
    // Clamping the end to at least the start keeps the substring length from wrapping; location
    // and length count the UTF-16 units before the span and inside it.
    byteEnd = std::clamp(byteEnd, byteStart, text.size());
    return { byteStart, byteEnd, utf16Length(text.substr(0, byteStart)),
        utf16Length(text.substr(byteStart, byteEnd - byteStart)) };
}

std::string filterCodePoints(const std::string& text, bool (*keep)(char32_t))
{
    std::string out;
    for (auto& point : decode(text)) {
        // A U+FFFD from a single byte of 0x80 or above is one that decodeAt made for an invalid
        // byte, so it is dropped before keep() sees it; a U+FFFD spelled out in the text has
        // length 3 and goes on to keep().
        if (point.value == 0xFFFD && point.length == 1 && static_cast<unsigned char>(text[point.offset]) >= 0x80)
            continue;
        if (keep(point.value))
            foundation::appendUtf8(out, point.value);
    }
    return out;
}

}
