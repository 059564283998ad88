/*
 * Implements digests, Base64, UUIDs and random numbers. Digests go through the lazily loaded
 * libcrypto table and are turned into hex with a chosen digit set. Base64 is coded by hand against
 * the standard alphabet. Randomness comes from the kernel's getrandom through secureRandomBytes,
 * which uuidString builds on directly and secureRandomInteger builds on through drawUint64.
 */
#include "platform/foundation/Crypto.h"

#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/Log.h"

#include <array>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <sys/random.h>

namespace foundation::Crypto {

namespace {

    // type points to one of the table's members that returns an EVP_MD, so md5Hex and sha1Hex
    // share this body. size comes back as the digest's length, 16 bytes for MD5 and 20 for SHA-1.
    // A library that cannot load and a failed digest both throw.
    std::string digest(const EVP_MD* (*CryptoLibrary::*type)(), std::string_view bytes)
    {
        const auto& crypto = CryptoLibrary::loaded();
        std::array<unsigned char, EVP_MAX_MD_SIZE> out {};
        unsigned size = 0;
        if (crypto.EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, (crypto.*type)(), nullptr) != 1)
            throw std::runtime_error("digest failed");
        return std::string(reinterpret_cast<char const*>(out.data()), size);
    }

    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    int base64Digit(char c)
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

    // Writes two digits per byte, high nibble first, from the given digit set: upper case for
    // UUIDs, lower case for digests, so byte 0xA5 gives "a5" with the lower-case set.
    std::string hex(std::string_view bytes, char const* digits)
    {
        std::string out;
        out.reserve(bytes.size() * 2);
        for (unsigned char byte : bytes) {
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        }
        return out;
    }

    // Joins eight random bytes, with the first byte as the most significant.
    uint64_t drawUint64()
    {
        uint64_t value { 0 };
        for (unsigned char byte : secureRandomBytes(sizeof value))
            value = (value << 8) | byte;
        return value;
    }

}

std::string md5Hex(std::string_view bytes) { return hex(digest(&CryptoLibrary::EVP_md5, bytes), "0123456789abcdef"); }

std::string sha1Hex(std::string_view bytes) { return hex(digest(&CryptoLibrary::EVP_sha1, bytes), "0123456789abcdef"); }

std::string sha1Raw(std::string_view bytes) { return digest(&CryptoLibrary::EVP_sha1, bytes); }

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    auto byte = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += alphabet[(group >> 6) & 63];
        out += alphabet[group & 63];
    }
    // The one or two bytes left get padded to a whole group of four: 4 input bytes give one full
    // group plus two characters and "==", 8 characters in all.
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        unsigned group = byte(i) << 16;
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        unsigned group = byte(i) << 16 | byte(i + 1) << 8;
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += alphabet[(group >> 6) & 63];
        out += '=';
    }
    return out;
}

// Strict: whole groups of four, padding only at the end, no white space.
bool base64Decode(std::string_view text, std::string& out)
{
    if (text.size() % 4 != 0)
        return false;
    // The result is built here and moved into out only at the end, so out is left untouched on
    // every failure.
    std::string decoded;
    decoded.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int padding = 0;
        // Padding is looked for only in the final group. An '=' anywhere else reaches base64Digit
        // and fails the whole decode, as does an '=' in the third place without one in the fourth.
        if (last && text[i + 3] == '=')
            padding = text[i + 2] == '=' ? 2 : 1;
        unsigned group = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            int digit = base64Digit(text[i + k]);
            if (digit < 0)
                return false;
            group |= static_cast<unsigned>(digit) << (18 - 6 * k);
        }
        decoded += static_cast<char>((group >> 16) & 0xFF);
        if (padding < 2)
            decoded += static_cast<char>((group >> 8) & 0xFF);
        if (padding < 1)
            decoded += static_cast<char>(group & 0xFF);
    }
    out = std::move(decoded);
    return true;
}

std::string uuidString()
{
    std::string bytes = secureRandomBytes(16);
    // Sets the version nibble to 4 and the top two bits of byte 8 to 10, the RFC 4122 variant; the
    // other 122 bits stay random.
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    std::string digits = hex(bytes, "0123456789ABCDEF");
    return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' + digits.substr(16, 4)
        + '-' + digits.substr(20);
}

std::string secureRandomBytes(size_t count)
{
    if (count > INT_MAX)
        throw std::length_error("too many random bytes asked for");
    std::string out(count, '\0');
    // The kernel's generator, as libcrypto's own is seeded from it. A weaker source would silently weaken keys
    // and tokens, so a failing generator is an error.
    size_t filled = 0;
    // getrandom may return fewer bytes than asked, so the loop continues from where it stopped. A
    // signal interruption is retried; any other failure, or a return of zero, throws.
    while (filled < count) {
        ssize_t got = ::getrandom(out.data() + filled, count - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            Log::error("secure random source failed");
            throw std::runtime_error("secure random source failed");
        }
        filled += static_cast<size_t>(got);
    }
    return out;
}

int64_t secureRandomInteger(int64_t low, int64_t high)
{
    if (high <= low)
        return low;
    uint64_t span { static_cast<uint64_t>(high) - static_cast<uint64_t>(low) };
    // The full int64 range has 2^64 values, so count would wrap to zero; a raw draw already covers
    // that range exactly.
    if (span == UINT64_MAX)
        return static_cast<int64_t>(drawUint64());
    uint64_t count { span + 1 };
    // Draws from the top partial range are thrown back, so that every value is equally likely.
    uint64_t limit { UINT64_MAX - (UINT64_MAX % count + 1) % count };
    uint64_t draw { drawUint64() };
    while (draw > limit)
        draw = drawUint64();
    // The sum wraps modulo 2^64 and converts back, so negative bounds work: low -5 and high 5 give
    // count 11, and a remainder of 3 yields -2.
    return static_cast<int64_t>(static_cast<uint64_t>(low) + draw % count);
}

}
