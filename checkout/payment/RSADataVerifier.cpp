#include "checkout/payment/RSADataVerifier.h"

#include "checkout/payment/Base64.h"

#include "platform/foundation/CryptoLibrary.h"

#include <memory>

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { foundation::CryptoLibrary::loaded().EVP_PKEY_free(key); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { foundation::CryptoLibrary::loaded().BIO_free(bio); }
};
struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { foundation::CryptoLibrary::loaded().EVP_MD_CTX_free(context); }
};

}

RSADataVerifier::RSADataVerifier(std::string publicKey)
    : m_publicKey(std::move(publicKey))
{
}

std::string RSADataVerifier::formatPublicKey(const std::string& key)
{
    std::string pem = "-----BEGIN PUBLIC KEY-----\n";
    size_t count { 0 };
    for (char c : key) {
        if (c == '\r' || c == '\n')
            continue;
        pem += c;
        if (++count % 76 == 0)
            pem += '\n';
    }
    pem += "\n-----END PUBLIC KEY-----\n";
    return pem;
}

bool RSADataVerifier::verifyString(const std::string& text, const std::string& signBase64)
{
    auto signature = DecodeBase64Text(signBase64);
    if (signature.empty())
        return false;
    const auto* c = foundation::CryptoLibrary::loadOrLog("RSA verify");
    if (!c)
        return false;
    auto pem = formatPublicKey(m_publicKey);
    std::unique_ptr<BIO, BioDeleter> bio { c->BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())) };
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, KeyDeleter> key { c->PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) };
    if (!key || c->EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return false;
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> digest { c->EVP_MD_CTX_new() };
    if (!digest || c->EVP_DigestVerifyInit(digest.get(), nullptr, c->EVP_sha1(), nullptr, key.get()) != 1)
        return false;
    return c->EVP_DigestVerify(digest.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
               reinterpret_cast<const unsigned char*>(text.data()), text.size())
        == 1;
}
