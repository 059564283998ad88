/*
 * Makes and checks PBKDF2-HMAC-SHA-256 password hashes in their kept text form. make draws a
 * 16-byte salt from OpenSSL's random source, derives a 32-byte key, and writes the iteration
 * count, salt and key after the scheme. matches splits a kept hash and checks each part. It then
 * derives again with the kept salt and count and compares the keys.
 */
#include "server/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <string_view>
#include <vector>

namespace operatorstub::PasswordHash {

namespace {

    constexpr std::string_view kScheme = "pbkdf2-sha256";
    constexpr size_t kSaltBytes = 16;
    constexpr size_t kKeyBytes = 32;
    // A kept hash outside these counts is refused: too cheap to guess, or too slow to check.
    constexpr int kMinIterations = 1000;
    constexpr int kMaxIterations = 10000000;

    // Each byte becomes two lowercase digits, high nibble first: 0x3c becomes "3c", so the salt is
    // 32 characters and the key 64.
    std::string hex(const unsigned char* bytes, size_t count)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(count * 2);
        for (size_t i = 0; i < count; ++i) {
            text.push_back(digits[bytes[i] >> 4]);
            text.push_back(digits[bytes[i] & 0x0f]);
        }
        return text;
    }

    std::optional<std::vector<unsigned char>> unhex(std::string_view text)
    {
        // Empty or odd-length text gives none, as does any pair not read fully as hex; "ff"
        // becomes 255.
        if (text.empty() || text.size() % 2 != 0)
            return std::nullopt;
        std::vector<unsigned char> bytes(text.size() / 2);
        for (size_t i = 0; i < bytes.size(); ++i) {
            auto [end, error] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, bytes[i], 16);
            if (error != std::errc() || end != text.data() + 2 * i + 2)
                return std::nullopt;
        }
        return bytes;
    }

    std::optional<std::array<unsigned char, kKeyBytes>> derive(
        const std::string& password, const unsigned char* salt, size_t saltBytes, int iterations)
    {
        std::array<unsigned char, kKeyBytes> key {};
        // Any OpenSSL result other than 1 counts as failure and gives no key.
        if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltBytes),
                iterations, EVP_sha256(), static_cast<int>(key.size()), key.data())
            != 1)
            return std::nullopt;
        return key;
    }

    // The parts of a kept hash, split at '$'.
    std::vector<std::string_view> parts(std::string_view kept)
    {
        std::vector<std::string_view> found;
        size_t start = 0;
        // At most five parts are collected, enough for matches to tell four from more:
        // "a$b$c$d$e$f" stops at five and is refused, while "a$b$c$d" gives four.
        while (found.size() < 5) {
            auto end = kept.find('$', start);
            found.push_back(kept.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        return found;
    }

}

std::optional<std::string> make(const std::string& password, int iterations)
{
    // These are the bounds matches enforces, so make never writes a hash that matches would
    // refuse.
    if (iterations < kMinIterations || iterations > kMaxIterations)
        return std::nullopt;
    std::array<unsigned char, kSaltBytes> salt {};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        return std::nullopt;
    auto key = derive(password, salt.data(), salt.size(), iterations);
    if (!key)
        return std::nullopt;
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + hex(salt.data(), salt.size()) + "$"
        + hex(key->data(), key->size());
}

bool matches(const std::string& password, const std::string& kept)
{
    auto fields = parts(kept);
    if (fields.size() != 4 || fields[0] != kScheme)
        return false;
    int iterations { 0 };
    auto [end, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), iterations);
    if (error != std::errc() || end != fields[1].data() + fields[1].size() || iterations < kMinIterations
        || iterations > kMaxIterations)
        return false;
    auto salt = unhex(fields[2]);
    auto expected = unhex(fields[3]);
    // The key must be exactly 32 bytes so the comparison below stays within both buffers; the salt
    // may be any non-empty, even-length hex.
    if (!salt || !expected || expected->size() != kKeyBytes)
        return false;
    auto key = derive(password, salt->data(), salt->size(), iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ; a failed derivation answers no.
    return key && CRYPTO_memcmp(key->data(), expected->data(), kKeyBytes) == 0;
}

}
