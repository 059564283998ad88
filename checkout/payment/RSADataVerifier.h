#pragma once

#include "checkout/payment/DataSigner.h"

#include <string>

// Checks Alipay's RSA signature (SHA-1, PKCS#1 v1.5) with Alipay's public key (subject public key info,
// Base64 body with or without line breaks), read from memory.
class RSADataVerifier : public DataVerifier {
public:
    explicit RSADataVerifier(std::string publicKey);

    std::string algorithmName() const override { return "RSA"; }
    bool verifyString(const std::string& text, const std::string& signBase64) override;

    // The key as a PEM text: its characters without line breaks, a line feed after every 76, and a line
    // feed after the end line.
    static std::string formatPublicKey(const std::string& key);

private:
    std::string m_publicKey;
};
