#pragma once

#include "checkout/payment/DataSigner.h"

#include <memory>
#include <string>

// Signs Alipay order texts with the merchant's RSA private key: SHA-1, PKCS#1 v1.5, Base64, then
// percent-escaped for the order text. The key (PKCS#8, Base64 body with or without line breaks) is read
// from memory only; it never touches a file.
class RSADataSigner : public DataSigner {
public:
    explicit RSADataSigner(std::string privateKey);
    ~RSADataSigner() override;

    std::string algorithmName() const override { return "RSA"; }
    // The text up to its first NUL is signed. Nothing when the key cannot be read, fails its consistency
    // check, or signing fails; only an unreadable key is logged.
    std::optional<std::string> signString(const std::string& text) override;

    // The key as a PEM text of a PKCS#8 private key: its characters without line breaks, a line feed after
    // every 79, no line feed after the end line.
    static std::string formatPrivateKey(const std::string& key);
    // Everything but A-Z a-z 0-9 - . _ ~ escaped as %XX of its UTF-8 bytes.
    static std::string urlEncodedString(const std::string& text);

private:
    std::string m_privateKey;
};

std::unique_ptr<DataSigner> RSASignerWithPrivateKey(const std::string& privateKey);
