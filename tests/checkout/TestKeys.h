#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <map>
#include <memory>
#include <string>

namespace paytest {

// The stand-in WeChat Pay merchant's API key the payment journeys sign with.
inline constexpr const char* kWeChatPayApiKey = "k0k1k2k3k4k5k6k7k8k9kakbkckdkekf";

// An RSA key pair made for the test, as the settings hold keys: the Base64 bodies of the PEM texts of a
// PKCS#8 private key and of its public key, without line breaks.
struct TestKeyPair {
    std::string privateKey;
    std::string publicKey;

    static TestKeyPair generate(unsigned bits = 2048)
    {
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key { EVP_RSA_gen(bits), &EVP_PKEY_free };
        TestKeyPair pair;
        pair.privateKey = body(key.get(), true);
        pair.publicKey = body(key.get(), false);
        return pair;
    }

    // One pair per size for the whole run: making RSA keys is slow.
    static const TestKeyPair& shared(unsigned bits = 2048, int which = 0);

private:
    static std::string body(EVP_PKEY* key, bool isPrivate)
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio { BIO_new(BIO_s_mem()), &BIO_free };
        if (isPrivate)
            PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
        else
            PEM_write_bio_PUBKEY(bio.get(), key);
        char* data { nullptr };
        long length = BIO_get_mem_data(bio.get(), &data);
        std::string text(data, static_cast<size_t>(length));
        std::string result;
        std::string line;
        for (char c : text) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (!line.starts_with("-----"))
                result += line;
            line.clear();
        }
        return result;
    }
};

inline const TestKeyPair& TestKeyPair::shared(unsigned bits, int which)
{
    static std::map<std::pair<unsigned, int>, TestKeyPair> pairs;
    auto found = pairs.find({ bits, which });
    if (found == pairs.end())
        found = pairs.emplace(std::make_pair(bits, which), generate(bits)).first;
    return found->second;
}

}
