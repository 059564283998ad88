/*
 * Wraps libcrypto's single-block DES ECB through the loaded CryptoLibrary. The key and input are
 * copied into DES_cblock arrays, and the output is copied back over the block.
 */
#include "access/ble/DesCipher.h"

#include "platform/foundation/CryptoLibrary.h"

#include <cstring>
#include <string.h>

void DesCipher::crypt(Block& block, const Block& key, Direction direction)
{
    DES_cblock keyBlock;
    DES_cblock input;
    DES_cblock output;
    std::memcpy(keyBlock, key.data(), key.size());
    std::memcpy(input, block.data(), block.size());
    DES_key_schedule schedule;
    const auto& crypto = foundation::CryptoLibrary::loaded();
    crypto.DES_set_key_unchecked(&keyBlock, &schedule);
    crypto.DES_ecb_encrypt(&input, &output, &schedule, direction == Direction::Encrypt ? DES_ENCRYPT : DES_DECRYPT);
    std::memcpy(block.data(), output, block.size());
    // The schedule and key copy are wiped with explicit_bzero, whose writes are kept even though
    // the buffers are not read again.
    explicit_bzero(&schedule, sizeof schedule);
    explicit_bzero(keyBlock, sizeof keyBlock);
}
