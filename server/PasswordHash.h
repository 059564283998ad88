#pragma once

#include <optional>
#include <string>

namespace operatorstub {

// A resident's password as the operator keeps it: PBKDF2 with HMAC-SHA-256 over a random salt, written as
// "pbkdf2-sha256$<iterations>$<salt, hex>$<derived key, hex>". The password itself is never kept.
namespace PasswordHash {

    constexpr int kIterations = 210000;

    // A new hash of the password with a fresh random salt; none when the random source fails.
    std::optional<std::string> make(const std::string& password, int iterations = kIterations);
    // Whether the password is the one the kept hash was made from. A hash that does not read answers no.
    bool matches(const std::string& password, const std::string& kept);

}

}
