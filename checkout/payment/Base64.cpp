/*
 * Decodes and encodes Base64 in two ways. Base64::decode checks and counts the whole text before
 * writing anything, so a caller first asks for the size with no buffer and then decodes;
 * decodeString does exactly this. EncodeBase64Text and DecodeBase64Text instead hand the work to
 * libcrypto's block encoder and decoder, loaded at run time, and return empty text on any failure.
 */
#include "checkout/payment/Base64.h"

#include "platform/foundation/CryptoLibrary.h"

#include <vector>

namespace {

int valueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}

int Base64::decode(std::string_view text, unsigned char* buffer, size_t capacity, size_t& written)
{
    // Checking and counting.
    size_t count { 0 };
    int padding { 0 };
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // A CR is skipped only when a LF follows it; a lone CR falls through to the alphabet check
        // and makes the text invalid.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\n')
            continue;
        if (c == '=') {
            if (++padding > 2)
                return InvalidText;
        } else if (c >= 128 || valueOf(c) < 0 || padding > 0) {
            return InvalidText;
        }
        ++count;
    }
    if (count == 0) {
        written = 0;
        return Ok;
    }
    // Padding counts toward the size, so this is an upper bound: "TWE=" has 4 characters and needs
    // (24+7)/8 = 3 bytes, but decoding writes only 2.
    size_t needed = (count * 6 + 7) / 8;
    if (!buffer || capacity < needed) {
        written = needed;
        return BufferTooSmall;
    }

    // Decoding: six bits a character; "=" adds none, so each one costs its group a byte.
    unsigned bits { 0 };
    int held { 0 };
    size_t out { 0 };
    for (unsigned char c : text) {
        int value = valueOf(c);
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<unsigned>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            // A byte goes out once 8 bits are held, and the leftover bits stay at the low end. For
            // "TWE=", two characters give 12 bits, so one byte goes out with 4 left; the third
            // character makes 10, so another byte goes out with 2 left; the "=" is skipped above.
            buffer[out++] = static_cast<unsigned char>((bits >> held) & 0xFF);
        }
    }
    written = out;
    return Ok;
}

std::string Base64::decodeString(std::string_view text)
{
    size_t needed { 0 };
    int status = decode(text, nullptr, 0, needed);
    // Ok from the sizing call means the text held no characters, so the result is empty. Any
    // status other than BufferTooSmall means the text is invalid.
    if (status == Ok)
        return {};
    if (status != BufferTooSmall)
        return {};
    std::vector<unsigned char> buffer(needed);
    size_t written { 0 };
    if (decode(text, buffer.data(), buffer.size(), written) != Ok)
        return {};
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
}

std::string EncodeBase64Text(std::string_view bytes)
{
    // Without libcrypto nothing is encoded, as for bytes too many to encode.
    const auto* crypto = foundation::CryptoLibrary::loadOrLog("Base64");
    if (!crypto)
        return {};
    // Four characters come from each three bytes; the 8 spare bytes cover the last partial group
    // and the NUL the block encoder writes after the text.
    std::vector<unsigned char> buffer((bytes.size() / 3) * 4 + 8);
    int length = crypto->EVP_EncodeBlock(
        buffer.data(), reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    if (length < 0)
        return {};
    return std::string(buffer.begin(), buffer.begin() + length);
}

std::string DecodeBase64Text(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return {};
    const auto* crypto = foundation::CryptoLibrary::loadOrLog("Base64");
    if (!crypto)
        return {};
    std::vector<unsigned char> buffer((text.size() / 4) * 3 + 3);
    int length = crypto->EVP_DecodeBlock(
        buffer.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
        return {};
    // The block decoder counts the padding as zero bytes.
    size_t padding { 0 };
    // At most two trailing "=" come off the length: "TWE=" decodes to 3 bytes, of which 2 are
    // kept.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && padding < 2; --i)
        ++padding;
    if (static_cast<size_t>(length) < padding)
        return {};
    return std::string(buffer.begin(), buffer.begin() + length - static_cast<std::ptrdiff_t>(padding));
}
