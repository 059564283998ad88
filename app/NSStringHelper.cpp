#include "app/NSStringHelper.h"

#include <cstdint>

namespace {

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// Malformed bytes become U+FFFD, one per byte that cannot start or continue a sequence.
std::u16string utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        static const char32_t minimum[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (valid && (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        appendUtf16(out, cp);
        i += length;
    }
    return out;
}

// The code point at i and its length in units; a lone surrogate stands for itself.
std::pair<char32_t, size_t> codePointAt(std::u16string_view units, size_t i)
{
    char16_t h = units[i];
    if (h >= 0xD800 && h <= 0xDBFF && i + 1 < units.size()) {
        char16_t l = units[i + 1];
        if (l >= 0xDC00 && l <= 0xDFFF)
            return { 0x10000 + ((char32_t(h) - 0xD800) << 10) + (char32_t(l) - 0xDC00), 2 };
    }
    return { h, 1 };
}

bool extendsCharacter(char32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) // combining diacritical marks
        || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF)
        || (cp >= 0x20D0 && cp <= 0x20FF) // combining marks for symbols, the keycap among them
        || (cp >= 0xFE20 && cp <= 0xFE2F) // combining half marks
        || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF) // variation selectors
        || (cp >= 0x1F3FB && cp <= 0x1F3FF) // skin-tone modifiers
        || (cp >= 0xE0020 && cp <= 0xE007F); // tag characters
}

bool isRegionalIndicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

// Length in units of the composed character sequence starting at i. This approximates the
// platform's grapheme clusters: a base followed by combining marks, variation selectors, modifiers
// and tags, characters joined by U+200D, a pair of regional indicators, and CR LF.
size_t sequenceLength(std::u16string_view units, size_t start)
{
    auto [base, end] = codePointAt(units, start);
    end += start;
    if (base == u'\r' && end < units.size() && units[end] == u'\n')
        return end + 1 - start;
    if (isRegionalIndicator(base) && end < units.size()) {
        auto [next, length] = codePointAt(units, end);
        if (isRegionalIndicator(next))
            end += length;
    }
    while (end < units.size()) {
        auto [next, length] = codePointAt(units, end);
        if (next == 0x200D) {
            end += length;
            if (end < units.size())
                end += codePointAt(units, end).second;
        } else if (extendsCharacter(next)) {
            end += length;
        } else {
            break;
        }
    }
    return end - start;
}

bool sequenceIsEmoji(std::u16string_view sequence)
{
    char16_t h = sequence[0];
    if (h >= 0xD800 && h <= 0xDBFF) {
        if (sequence.size() < 2)
            return false;
        char16_t l = sequence[1];
        if (l < 0xDC00 || l > 0xDFFF)
            return false;
        char32_t cp = ((char32_t(h) - 0xD800) * 0x400) + (char32_t(l) - 0xDC00) + 0x10000;
        return cp >= 0x1D000 && cp <= 0x1F77F;
    }
    if (sequence.size() >= 2)
        return sequence[1] == 0x20E3;
    return (h >= 0x2100 && h <= 0x27FF) || (h >= 0x2B05 && h <= 0x2B07) || (h >= 0x2934 && h <= 0x2935)
        || (h >= 0x3297 && h <= 0x3299) || h == 0x00A9 || h == 0x00AE || h == 0x303D || h == 0x3030 || h == 0x2B55
        || h == 0x2B1C || h == 0x2B1B || h == 0x2B50;
}

}

namespace Helper {

bool stringContainsEmoji(const std::string& utf8) { return stringContainsEmoji(utf8ToUtf16(utf8)); }

bool stringContainsEmoji(std::u16string_view units)
{
    bool found = false;
    for (size_t i = 0; i < units.size();) {
        auto length = sequenceLength(units, i);
        found = found || sequenceIsEmoji(units.substr(i, length));
        i += length;
    }
    return found;
}

}
