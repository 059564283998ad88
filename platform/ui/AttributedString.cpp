#include "platform/ui/AttributedString.h"

#include <algorithm>

namespace ui {

namespace {

    // The length in bytes of the UTF-8 sequence at offset and its length in UTF-16 units. A byte that starts
    // no valid sequence counts as one unit on its own, as a replacement character would.
    std::pair<size_t, size_t> sequenceAt(const std::string& text, size_t offset)
    {
        auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
        unsigned char lead = byte(offset);
        size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else if (lead >= 0xE0)
            length = lead <= 0xEF ? 3 : 1;
        else if (lead >= 0xC2)
            length = 2;
        if (offset + length > text.size())
            return { 1, 1 };
        for (size_t i = 1; i < length; ++i) {
            if ((byte(offset + i) & 0xC0) != 0x80)
                return { 1, 1 };
        }
        return { length, length == 4 ? 2 : 1 };
    }

}

size_t utf16Length(const std::string& utf8)
{
    size_t units = 0;
    for (size_t offset = 0; offset < utf8.size();) {
        auto [bytes, count] = sequenceAt(utf8, offset);
        offset += bytes;
        units += count;
    }
    return units;
}

size_t AttributedString::length() const { return utf16Length(m_text); }

void AttributedString::addAttributes(size_t location, size_t length, const TextAttributes& attributes)
{
    size_t total = this->length();
    if (location >= total || length == 0)
        return;
    m_runs.push_back({ location, std::min(length, total - location), attributes });
}

TextAttributes AttributedString::attributesAt(size_t location) const
{
    TextAttributes merged;
    for (auto& run : m_runs) {
        if (location < run.location || location >= run.location + run.length)
            continue;
        // Adding attributes keeps those the new run does not name, as on the phone.
        auto& added = run.attributes;
        if (added.font)
            merged.font = added.font;
        if (added.color)
            merged.color = added.color;
        if (added.strikethroughColor)
            merged.strikethroughColor = added.strikethroughColor;
        merged.strikethrough = merged.strikethrough || added.strikethrough;
        merged.underline = merged.underline || added.underline;
    }
    return merged;
}

// A position inside a surrogate pair maps to the start of its character.
size_t AttributedString::byteOffset(size_t utf16Location) const
{
    size_t units = 0;
    size_t offset = 0;
    while (offset < m_text.size()) {
        auto [bytes, count] = sequenceAt(m_text, offset);
        if (units + count > utf16Location)
            break;
        units += count;
        offset += bytes;
    }
    return offset;
}

}
