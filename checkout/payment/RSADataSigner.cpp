#include "checkout/payment/RSADataSigner.h"

#include "checkout/payment/Base64.h"
#include "platform/foundation/Log.h"

#include "platform/foundation/CryptoLibrary.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string.h>
#include <vector>

namespace {

std::string withoutLineBreaks(const std::string& key)
{
    std::string body;
    body.reserve(key.size());
    for (char c : key) {
        if (c != '\r' && c != '\n')
            body += c;
    }
    return body;
}

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { foundation::CryptoLibrary::loaded().EVP_PKEY_free(key); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { foundation::CryptoLibrary::loaded().BIO_free(bio); }
};
struct ContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { foundation::CryptoLibrary::loaded().EVP_PKEY_CTX_free(context); }
};
struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { foundation::CryptoLibrary::loaded().EVP_MD_CTX_free(context); }
};

}

RSADataSigner::RSADataSigner(std::string privateKey)
    : m_privateKey(std::move(privateKey))
{
}

// The key text may be a secret worth more than any payment: it is wiped when the signer goes.
RSADataSigner::~RSADataSigner() { explicit_bzero(m_privateKey.data(), m_privateKey.size()); }

std::string RSADataSigner::formatPrivateKey(const std::string& key)
{
    std::string body = withoutLineBreaks(key);
    std::string pem = "-----BEGIN PRIVATE KEY-----\n";
    for (size_t i = 0; i < body.size(); ++i) {
        pem += body[i];
        if ((i + 1) % 79 == 0)
            pem += '\n';
    }
    pem += "\n-----END PRIVATE KEY-----";
    explicit_bzero(body.data(), body.size());
    return pem;
}

std::string RSADataSigner::urlEncodedString(const std::string& text)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~';
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0x0F];
        }
    }
    return escaped;
}

std::optional<std::string> RSADataSigner::signString(const std::string& text)
{
    const auto* c = foundation::CryptoLibrary::loadOrLog("RSA sign");
    if (!c)
        return std::nullopt;
    std::string message(text.c_str(), std::strlen(text.c_str()));
    std::string pem = formatPrivateKey(m_privateKey);
    std::array<unsigned char, SHA256_DIGEST_LENGTH> keyDigest {};
    c->SHA256(reinterpret_cast<const unsigned char*>(pem.data()), pem.size(), keyDigest.data());
    std::unique_ptr<BIO, BioDeleter> bio { c->BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())) };
    std::unique_ptr<EVP_PKEY, KeyDeleter> key;
    if (bio)
        key.reset(c->PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>("")));
    explicit_bzero(pem.data(), pem.size());
    if (!key || c->EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        foundation::Log::error("rsa_private read error : private key is NULL");
        return std::nullopt;
    }
    // The full key check tests the factors for primality, tens of milliseconds: it runs once for each key,
    // known afterwards by the digest of its text.
    static std::mutex checkedMutex;
    static std::array<unsigned char, SHA256_DIGEST_LENGTH> checkedDigest {};
    static bool checkedAny = false;
    {
        std::lock_guard lock(checkedMutex);
        if (!checkedAny || checkedDigest != keyDigest) {
            std::unique_ptr<EVP_PKEY_CTX, ContextDeleter> check { c->EVP_PKEY_CTX_new(key.get(), nullptr) };
            if (!check || c->EVP_PKEY_check(check.get()) != 1)
                return std::nullopt;
            checkedDigest = keyDigest;
            checkedAny = true;
        }
    }

    std::unique_ptr<EVP_MD_CTX, DigestDeleter> digest { c->EVP_MD_CTX_new() };
    if (!digest || c->EVP_DigestSignInit(digest.get(), nullptr, c->EVP_sha1(), nullptr, key.get()) != 1)
        return std::nullopt;
    // The signature is as long as the key's modulus, whatever its size.
    std::vector<unsigned char> signature(static_cast<size_t>(c->EVP_PKEY_get_size(key.get())));
    size_t length = signature.size();
    if (c->EVP_DigestSign(digest.get(), signature.data(), &length,
            reinterpret_cast<const unsigned char*>(message.data()), message.size())
        != 1)
        return std::nullopt;
    std::string bytes(signature.begin(), signature.begin() + static_cast<std::ptrdiff_t>(length));
    return urlEncodedString(EncodeBase64Text(bytes));
}

std::unique_ptr<DataSigner> RSASignerWithPrivateKey(const std::string& privateKey)
{
    return std::make_unique<RSADataSigner>(privateKey);
}
