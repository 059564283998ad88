#include "access/ble/DesCipher.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

DesCipher::Block block(const std::string& hex)
{
    DesCipher::Block out {};
    for (size_t i { 0 }; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
    return out;
}

struct KnownAnswer {
    const char* what;
    const char* key;
    const char* plain;
    const char* cipher;
};

// The published known answers: the ECB example of the DES modes standard ("Now is the time for all ") and
// entries of the NBS validation tables (variable plaintext, variable key), and the usual worked example.
const KnownAnswer kKnownAnswers[] {
    { "modes example, block 1", "0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815" },
    { "modes example, block 2", "0123456789ABCDEF", "68652074696D6520", "6A271787AB8883F9" },
    { "modes example, block 3", "0123456789ABCDEF", "666F7220616C6C20", "893D51EC4B563B53" },
    { "variable plaintext, bit 1", "0101010101010101", "8000000000000000", "95F8A5E5DD31D900" },
    { "variable plaintext, bit 2", "0101010101010101", "4000000000000000", "DD7F121CA5015619" },
    { "variable plaintext, bit 3", "0101010101010101", "2000000000000000", "2E8653104F3834EA" },
    { "variable key, bit 1", "8001010101010101", "0000000000000000", "95A8D72813DAA94D" },
    { "variable key, bit 2", "4001010101010101", "0000000000000000", "0EEC1487DD8C26D5" },
    { "worked example", "133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405" },
};

}

TEST(DesCipherTest, MatchesThePublishedKnownAnswersBothWays)
{
    for (const auto& answer : kKnownAnswers) {
        SCOPED_TRACE(answer.what);
        auto data = block(answer.plain);
        DesCipher::crypt(data, block(answer.key), DesCipher::Direction::Encrypt);
        EXPECT_EQ(data, block(answer.cipher));
        DesCipher::crypt(data, block(answer.key), DesCipher::Direction::Decrypt);
        EXPECT_EQ(data, block(answer.plain));
    }
}

TEST(DesCipherTest, IgnoresParityBitsAndKeepsNoStateBetweenCallsOrThreads)
{
    // Keys that differ only in their parity bits are the same key.
    auto withParity = block("0123456789ABCDEF");
    auto withoutParity = block("0022446688AACCEE");
    auto a = block("4E6F772069732074");
    auto b = a;
    DesCipher::crypt(a, withParity, DesCipher::Direction::Encrypt);
    DesCipher::crypt(b, withoutParity, DesCipher::Direction::Encrypt);
    EXPECT_EQ(a, b);

    // Two threads with different keys at once each get their own answers.
    std::vector<int> wrong(2, 0);
    auto run = [&wrong](size_t slot, const KnownAnswer& answer) {
        for (int round { 0 }; round < 2000; ++round) {
            auto data = block(answer.plain);
            DesCipher::crypt(data, block(answer.key), DesCipher::Direction::Encrypt);
            if (data != block(answer.cipher))
                ++wrong[slot];
        }
    };
    std::thread first { run, 0, kKnownAnswers[0] };
    std::thread second { run, 1, kKnownAnswers[8] };
    first.join();
    second.join();
    EXPECT_EQ(wrong, (std::vector<int> { 0, 0 }));
}
