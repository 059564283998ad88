#pragma once

#include <array>
#include <cstdint>

// Single DES on one 8-byte block, as the door QR readers decrypt pass texts. Every call makes its own key
// schedule and wipes it afterwards: nothing is kept between calls, so calls may run on any thread at once.
class DesCipher {
public:
    using Block = std::array<uint8_t, 8>;
    enum class Direction { Encrypt, Decrypt };

    // Encrypts or decrypts the block in place under the key; the key's parity bits are not checked. Throws
    // std::runtime_error when libcrypto cannot be loaded.
    static void crypt(Block& block, const Block& key, Direction direction);
};
