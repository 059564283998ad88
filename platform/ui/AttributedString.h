#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

// Attributes of a run of text; an absent attribute takes the label's own.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> color;
    bool strikethrough { false };
    std::optional<Color> strikethroughColor;
    bool underline { false };
    bool operator==(const TextAttributes&) const = default;
};

// UTF-8 text with attributes over ranges. Ranges are given in UTF-16 code units, as the screens compute them.
class AttributedString {
public:
    struct Run {
        size_t location { 0 }; // UTF-16 units
        size_t length { 0 };
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text)
        : m_text(std::move(text))
    {
    }

    const std::string& string() const { return m_text; }
    size_t length() const; // in UTF-16 units
    // Adds attributes over a range; later runs win where they overlap. A range past the end is clipped.
    void addAttributes(size_t location, size_t length, const TextAttributes& attributes);
    const std::vector<Run>& runs() const { return m_runs; }

    // The attributes in force at one UTF-16 position.
    TextAttributes attributesAt(size_t location) const;
    // Byte offset in the UTF-8 text of a UTF-16 position (clamped to the end).
    size_t byteOffset(size_t utf16Location) const;

    bool operator==(const AttributedString&) const = default;

private:
    std::string m_text;
    std::vector<Run> m_runs;
};

size_t utf16Length(const std::string& utf8);

}
