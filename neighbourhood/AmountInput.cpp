/*
 * Checks amount text against the typing rule and applies a text field's proposed edit to UTF-8
 * text. afterChange turns the delegate's UTF-16 location and length into byte offsets with
 * byteOffset and splices in the replacement. allowsChange then runs isTyping on that result, and
 * amount turns a finished text into the value that is sent.
 */
#include "neighbourhood/AmountInput.h"

#include <algorithm>

namespace AmountInput {

namespace {

    bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Bytes of the UTF-8 text before the given count of UTF-16 units (clamped to the text).
    size_t byteOffset(std::string_view text, size_t units)
    {
        size_t at = 0;
        while (at < text.size() && units > 0) {
            auto lead = static_cast<unsigned char>(text[at]);
            // The lead byte gives the sequence length. A four-byte sequence takes two UTF-16 units
            // and every other sequence takes one, so in "é1" one unit ends at byte 2.
            size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // min keeps units from wrapping below zero when only one unit is left before a
            // four-byte sequence; the whole sequence is then passed.
            units -= std::min<size_t>(units, bytes == 4 ? 2 : 1);
            // Clamped so a sequence cut short at the end of the text never moves past its size.
            at = std::min(text.size(), at + bytes);
        }
        return at;
    }

}

bool isTyping(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    if (at == text.size())
        return true;
    // A point needs a digit before it, so ".5" fails here, as does any other character after the
    // digits.
    if (at == 0 || text[at] != '.')
        return false;
    auto decimals = text.substr(at + 1);
    if (decimals.size() > 2)
        return false;
    for (char c : decimals) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

std::string afterChange(std::string_view text, size_t location, size_t length, std::string_view replacement)
{
    auto start = byteOffset(text, location);
    // length is counted from start, so it is measured on the rest of the text. A range past the
    // end clamps to the end, which appends the replacement.
    auto end = start + byteOffset(text.substr(start), length);
    std::string changed(text.substr(0, start));
    changed += replacement;
    changed += text.substr(end);
    return changed;
}

bool allowsChange(std::string_view text, size_t location, size_t length, std::string_view replacement)
{
    return isTyping(afterChange(text, location, length, replacement));
}

std::optional<std::string> amount(std::string_view text)
{
    if (text.empty() || !isTyping(text))
        return std::nullopt;
    // "12." becomes "12"; "12.5" stays as it is.
    if (text.back() == '.')
        text.remove_suffix(1);
    return std::string(text);
}

}
