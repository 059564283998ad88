#pragma once

#include <string>
#include <string_view>

namespace foundation {

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// The code points of UTF-8 text. Each ill-formed part becomes one U+FFFD: the longest start of a well-formed
// sequence, or else a single byte (the Unicode standard's recommended practice, which ICU follows too).
std::u32string codePointsOfUtf8(std::string_view bytes);

// The code points of UTF-16 text; a surrogate without its partner becomes U+FFFD.
std::u32string codePointsOfUtf16(std::u16string_view units);

// Code points, which must be Unicode scalar values, in UTF-8 or UTF-16.
void appendUtf8(std::string& out, char32_t codePoint);
std::string utf8Of(std::u32string_view codePoints);
std::u16string utf16Of(std::u32string_view codePoints);

}
