#pragma once

#include <map>
#include <optional>
#include <string>

namespace kits {

// The signatures that the simulated Alipay and WeChat apps check and make, as the real platforms do.
// Keys are the Base64 bodies of PEM keys (line breaks allowed): PKCS#8 private keys, subject public key
// info public keys.
namespace PaymentSignature {

// RSA PKCS#1 v1.5 over SHA-1, Base64; nothing when the key cannot be read.
std::optional<std::string> rsaSign(const std::string& privateKey, const std::string& text);
bool rsaVerify(const std::string& publicKey, const std::string& text, const std::string& signatureBase64);

// WeChat Pay's MD5 signature: "k=v&" for each non-empty value but "sign" and "key" in key order, then
// "key=" and the merchant's API key; upper-case hex.
std::string weChatSign(const std::map<std::string, std::string>& fields, const std::string& apiKey);

}

}
