#pragma once

#include <string>
#include <string_view>

// Base64 as the Alipay signing family uses it.
class Base64 {
public:
    enum Status { Ok = 0, BufferTooSmall = -16, InvalidText = -18 };

    // The bytes of a Base64 text; line feeds (and CR LF pairs) are skipped. Empty for a text that is not
    // Base64: a byte outside the alphabet, a third "=", or an alphabet character after an "=".
    static std::string decodeString(std::string_view text);

    // The decoder underneath: with no buffer (or one too small) it writes the size it needs to written
    // and answers BufferTooSmall; otherwise it decodes and writes the number of bytes.
    static int decode(std::string_view text, unsigned char* buffer, size_t capacity, size_t& written);
};

// Standard alphabet with "=" padding, no line breaks.
std::string EncodeBase64Text(std::string_view bytes);
// The bytes of a Base64 text without line breaks; empty when it is not one.
std::string DecodeBase64Text(std::string_view text);
