#include "access/ble/DesCipher.h"

#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cstring>

void DesCipher::crypt(Block& block, const Block& key, Direction direction)
{
    DES_cblock keyBlock;
    DES_cblock input;
    DES_cblock output;
    std::memcpy(keyBlock, key.data(), key.size());
    std::memcpy(input, block.data(), block.size());
    DES_key_schedule schedule;
    // The block routine is deprecated with the rest of the low-level DES interface, but it is plain code in
    // libcrypto: unlike the DES ciphers of the EVP interface it needs no legacy provider loaded.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    DES_set_key_unchecked(&keyBlock, &schedule);
    DES_ecb_encrypt(&input, &output, &schedule, direction == Direction::Encrypt ? DES_ENCRYPT : DES_DECRYPT);
#pragma GCC diagnostic pop
    std::memcpy(block.data(), output, block.size());
    OPENSSL_cleanse(&schedule, sizeof schedule);
    OPENSSL_cleanse(keyBlock, sizeof keyBlock);
}
