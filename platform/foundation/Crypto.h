#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace foundation {

namespace Crypto {

// Lower-case hex digests.
std::string md5Hex(std::string_view bytes);
std::string sha1Hex(std::string_view bytes);
std::string sha1Raw(std::string_view bytes); // 20 raw bytes

// RFC 4648 Base64 with padding, one line.
std::string base64Encode(std::string_view bytes);
// Returns false on text that is not Base64.
bool base64Decode(std::string_view text, std::string& out);

// A random (version 4) UUID: 36 characters, upper-case hex, groups 8-4-4-4-12.
std::string uuidString();

// Bytes from the system's secure random source.
std::string secureRandomBytes(size_t count);
// A whole number from the secure random source, uniform in [low, high] (low when high is below it).
int64_t secureRandomInteger(int64_t low, int64_t high);

}

}
