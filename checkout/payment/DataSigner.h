#pragma once

#include <optional>
#include <string>

// Signs a text for a payment platform.
class DataSigner {
public:
    virtual ~DataSigner() = default;
    virtual std::string algorithmName() const = 0;
    // The signature as the platform takes it, or nothing when signing failed.
    virtual std::optional<std::string> signString(const std::string& text) = 0;
};

// Checks a payment platform's signature of a text.
class DataVerifier {
public:
    virtual ~DataVerifier() = default;
    virtual std::string algorithmName() const = 0;
    // False on any failure: a key that cannot be read, a signature that is not Base64 or does not match.
    virtual bool verifyString(const std::string& text, const std::string& signBase64) = 0;
};
