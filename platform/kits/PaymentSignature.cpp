/*
 * Signs and verifies RSA over SHA-1 through the libcrypto functions CryptoLibrary loads,
 * rebuilding PEM text from bare Base64 key bodies, and builds WeChat Pay's MD5 field signature.
 * Each libcrypto object is held by a unique_ptr with its own free function, and the error queue is
 * cleared after each use so later calls do not see stale errors. A key that cannot be read, or a
 * missing libcrypto, gives nothing from rsaSign and false from rsaVerify.
 */
#include "platform/kits/PaymentSignature.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/CryptoLibrary.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace kits::PaymentSignature {

namespace {

    // Drops CR, LF and spaces, then wraps the body at 64 characters between the BEGIN and END
    // lines: a 150-character body gives lines of 64, 64 and 22.
    std::string pem(const std::string& key, const char* kind)
    {
        std::string body;
        for (char c : key) {
            if (c != '\r' && c != '\n' && c != ' ')
                body += c;
        }
        std::string text = std::string("-----BEGIN ") + kind + "-----\n";
        for (size_t i = 0; i < body.size(); i += 64)
            text += body.substr(i, 64) + "\n";
        return text + "-----END " + kind + "-----\n";
    }

    using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

    Key readKey(const foundation::CryptoLibrary& c, const std::string& key, bool isPrivate)
    {
        auto text = pem(key, isPrivate ? "PRIVATE KEY" : "PUBLIC KEY");
        std::unique_ptr<BIO, decltype(&BIO_free)> bio { c.BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
            c.BIO_free };
        EVP_PKEY* read { nullptr };
        if (bio)
            read = isPrivate ? c.PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(""))
                             : c.PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
        // A failed read only shows as a null key, so its queued errors are cleared here.
        c.ERR_clear_error();
        return Key { read, c.EVP_PKEY_free };
    }

}

std::optional<std::string> rsaSign(const std::string& privateKey, const std::string& text)
{
    // Without libcrypto signing fails as with a bad key.
    const auto* c = foundation::CryptoLibrary::loadOrLog("payment signature");
    if (!c)
        return std::nullopt;
    auto key = readKey(*c, privateKey, true);
    if (!key)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context { c->EVP_MD_CTX_new(), c->EVP_MD_CTX_free };
    // The buffer takes the key's largest signature size; EVP_DigestSign then writes the real
    // length into length.
    std::vector<unsigned char> signature(static_cast<size_t>(c->EVP_PKEY_get_size(key.get())));
    size_t length = signature.size();
    // The chain stops at the first step that does not return 1.
    bool ok = context && c->EVP_DigestSignInit(context.get(), nullptr, c->EVP_sha1(), nullptr, key.get()) == 1
        && c->EVP_DigestSign(context.get(), signature.data(), &length,
               reinterpret_cast<const unsigned char*>(text.data()), text.size())
            == 1;
    c->ERR_clear_error();
    if (!ok)
        return std::nullopt;
    return foundation::Crypto::base64Encode(std::string_view(reinterpret_cast<const char*>(signature.data()), length));
}

bool rsaVerify(const std::string& publicKey, const std::string& text, const std::string& signatureBase64)
{
    std::string signature;
    // Bad Base64 or an empty signature is refused before libcrypto is loaded.
    if (!foundation::Crypto::base64Decode(signatureBase64, signature) || signature.empty())
        return false;
    // Without libcrypto signing fails as with a bad key.
    const auto* c = foundation::CryptoLibrary::loadOrLog("payment signature");
    if (!c)
        return false;
    auto key = readKey(*c, publicKey, false);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context { c->EVP_MD_CTX_new(), c->EVP_MD_CTX_free };
    bool ok = context && c->EVP_DigestVerifyInit(context.get(), nullptr, c->EVP_sha1(), nullptr, key.get()) == 1
        && c->EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
               signature.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size())
            == 1;
    c->ERR_clear_error();
    return ok;
}

std::string weChatSign(const std::map<std::string, std::string>& fields, const std::string& apiKey)
{
    std::string text;
    // std::map walks its keys in order, so {"b":"2","a":"1","sign":"x"} with key K gives
    // "a=1&b=2&key=K" before hashing.
    for (auto& [key, value] : fields) {
        if (!value.empty() && key != "sign" && key != "key")
            text += key + "=" + value + "&";
    }
    text += "key=" + apiKey;
    auto digest = foundation::Crypto::md5Hex(text);
    // The MD5 hex is upper-cased character by character.
    std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::toupper(c); });
    return digest;
}

}
