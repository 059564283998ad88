#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ui {

// Character-level helpers for the text inputs. A "character" is what the user sees as one: a code point
// with its combining marks, variation selectors and skin-tone modifiers, a ZWJ emoji sequence, a flag.
namespace TextEditing {

    // How wide the text inputs draw their caret, in points.
    inline constexpr double caretWidth = 2;

    // Byte offset in the UTF-8 text where its last character starts (0 for empty text).
    size_t lastCharacterStart(const std::string& text);
    size_t characterCount(const std::string& text);
    // The byte offsets where the text's characters start, first to last, followed by the text's size.
    std::vector<size_t> characterBoundaries(const std::string& text);
    // The character boundary before, and after, a byte offset (clamped to the text): where a caret goes
    // one character left or right.
    size_t previousBoundary(const std::string& text, size_t byteOffset);
    size_t nextBoundary(const std::string& text, size_t byteOffset);
    // Keeps the code points for which keep() holds; bytes that are not UTF-8 are dropped.
    std::string filterCodePoints(const std::string& text, bool (*keep)(char32_t));

    // A part of the text between two byte offsets (clamped and ordered), with its range in the UTF-16 units that
    // the delegates are asked in.
    struct Span {
        size_t byteStart { 0 };
        size_t byteEnd { 0 };
        size_t location { 0 };
        size_t length { 0 };
    };
    Span span(const std::string& text, size_t byteStart, size_t byteEnd);

}

}
