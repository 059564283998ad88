#pragma once

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <string>

namespace foundation {

// The libcrypto functions the app calls, by their own names.
// clang-format off
#define BRELLISK_CRYPTO_FUNCTIONS(X)                                                                            \
    X(EVP_Digest) X(EVP_md5) X(EVP_sha1) X(EVP_EncodeBlock) X(EVP_DecodeBlock)                                 \
    X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestSignInit) X(EVP_DigestSign) X(EVP_DigestVerifyInit)       \
    X(EVP_DigestVerify) X(EVP_PKEY_free) X(EVP_PKEY_get_size) X(EVP_PKEY_get_base_id) X(EVP_PKEY_CTX_new)      \
    X(EVP_PKEY_CTX_free) X(EVP_PKEY_check) X(BIO_new_mem_buf) X(BIO_free) X(PEM_read_bio_PrivateKey)           \
    X(PEM_read_bio_PUBKEY) X(ERR_clear_error) X(SHA256) X(DES_set_key_unchecked) X(DES_ecb_encrypt)
// clang-format on

// libcrypto, loaded by the first digest, signature or cipher. Linked into the app it was mapped and
// relocated at every start, the largest of the libraries a first frame never calls; random bytes come from
// the kernel, so the start needs none of it. Once loaded it stays loaded.
class CryptoLibrary {
public:
    // The loaded library, or nullptr with error saying why it cannot be loaded. Safe from any thread.
    static const CryptoLibrary* load(std::string& error);
    // The loaded library, or nullptr after an error line in the log, begun with who, saying why.
    static const CryptoLibrary* loadOrLog(const std::string& who);
    // The loaded library; throws std::runtime_error saying why when it cannot be loaded.
    static const CryptoLibrary& loaded();

// The low-level DES block routine is deprecated in OpenSSL 3, but it is plain code in libcrypto: unlike the
// EVP interface's DES ciphers it needs no legacy provider loaded.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define BRELLISK_CRYPTO_MEMBER(name) decltype(&::name) name { nullptr };
    BRELLISK_CRYPTO_FUNCTIONS(BRELLISK_CRYPTO_MEMBER)
#undef BRELLISK_CRYPTO_MEMBER
#pragma GCC diagnostic pop
};

}
