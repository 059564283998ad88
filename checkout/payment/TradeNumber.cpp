#include "checkout/payment/TradeNumber.h"

#include "platform/foundation/Crypto.h"

#include <cstdint>
#include <cstring>

namespace TradeNumber {

std::string generate()
{
    static const char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr unsigned kCount { 36 };
    // Bytes from 252 up would favour the first characters, so they are drawn again.
    constexpr unsigned kLimit { 256 - 256 % kCount };
    std::string number;
    while (number.size() < 15) {
        for (unsigned char byte : foundation::Crypto::secureRandomBytes(16)) {
            if (byte < kLimit && number.size() < 15)
                number += kCharacters[byte % kCount];
        }
    }
    return number;
}

std::string nonce()
{
    auto bytes = foundation::Crypto::secureRandomBytes(sizeof(uint32_t));
    uint32_t value { 0 };
    std::memcpy(&value, bytes.data(), sizeof value);
    return std::to_string(value);
}

}
