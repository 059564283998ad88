#include "checkout/payment/RSADataVerifier.h"

#include "checkout/payment/Base64.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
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
    auto pem = formatPublicKey(m_publicKey);
    std::unique_ptr<BIO, BioDeleter> bio { BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())) };
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, KeyDeleter> key { PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) };
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        return false;
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> digest { EVP_MD_CTX_new() };
    if (!digest || EVP_DigestVerifyInit(digest.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(digest.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
               reinterpret_cast<const unsigned char*>(text.data()), text.size())
        == 1;
}
