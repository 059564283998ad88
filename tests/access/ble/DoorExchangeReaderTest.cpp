/*
 * Tests DoorExchangeReader, which takes each value read from a door controller in turn and returns
 * a step. A step may carry a completed result, a random number or a request for the frame. A
 * result starts with a value whose first byte is 0xDE, may run on over later values, and completes
 * once 17 bytes are in; its answer is byte 16. Random bytes are gathered across values and read
 * from their place in what has been gathered. A finished result or a call to reset clears
 * everything gathered.
 */
#include "access/ble/DoorExchangeReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Pads head with fill up to size; a head longer than size is cut to size.
Bytes value(std::initializer_list<uint8_t> head, size_t size, uint8_t fill = 0x11)
{
    Bytes bytes(head);
    bytes.resize(size, fill);
    return bytes;
}

// Byte 16 is set only when the value is long enough; for example, result(1) is 0xDE, fifteen 0x11
// bytes, then 1 at index 16 and 0x11 up to 20 bytes.
Bytes result(uint8_t answer, size_t size = 20)
{
    auto bytes = value({ 0xDE }, size);
    if (size > 16)
        bytes[16] = answer;
    return bytes;
}

TEST(DoorExchangeReaderTest, ResultsCompleteAtSeventeenBytes)
{
    struct Case {
        const char* what;
        std::vector<Bytes> values;
        std::optional<int> answerAt; // the index of the value that completes the result
        int answer;
    };
    // In "10 + 10", overall byte 16 is index 6 of the second value, its fill 0x07. In "16 + 4", it
    // is the second value's first byte, 0x00.
    const Case cases[] = {
        { "one 20-byte result, opened", { result(0) }, 0, 0 },
        { "one 20-byte result, refused", { result(1) }, 0, 1 },
        { "10 + 10 bytes", { value({ 0xDE }, 10), value({ 0x42 }, 10, 0x07) }, 1, 0x07 },
        { "16 + 4 bytes", { value({ 0xDE }, 16), Bytes { 0x00, 0x01, 0x02, 0x03 } }, 1, 0x00 },
        { "16 bytes then an empty value", { value({ 0xDE }, 16), Bytes {} }, std::nullopt, 0 },
        { "16-byte result alone", { value({ 0xDE }, 16) }, std::nullopt, 0 },
        { "pieces without a result's first byte", { value({ 0x42 }, 20) }, std::nullopt, 0 },
        { "a random continues a begun result", { value({ 0xDE }, 10), value({ 0xDD }, 10, 0x05) }, 1, 0x05 },
    };
    for (const auto& c : cases) {
        DoorExchangeReader reader;
        std::optional<size_t> completedAt;
        int answer { -1 };
        for (size_t i { 0 }; i < c.values.size(); ++i) {
            auto step = reader.read(c.values[i]);
            if (step.result) {
                // A result must complete at most once per sequence of values.
                EXPECT_FALSE(completedAt) << c.what;
                completedAt = i;
                answer = step.result->result;
            }
        }
        EXPECT_EQ(completedAt, c.answerAt ? std::optional<size_t>(*c.answerAt) : std::nullopt) << c.what;
        if (c.answerAt) {
            EXPECT_EQ(answer, c.answer) << c.what;
        }
    }
}

TEST(DoorExchangeReaderTest, ResultTextHasSeventyCharactersInUtf8)
{
    DoorExchangeReader reader;
    auto bytes = result(0);
    bytes[1] = 0xE9;
    auto step = reader.read(bytes);
    ASSERT_TRUE(step.result);
    const auto& text = step.result->text;
    // 68 one-byte characters and two two-byte ones (0xDE and 0xE9); bytes past the 20 received read as 0.
    EXPECT_EQ(text.size(), 72u);
    // Each byte is read as one character code, so 0xDE becomes C3 9E in UTF-8 and 0xE9 becomes C3
    // A9.
    EXPECT_EQ(static_cast<uint8_t>(text[0]), 0xC3);
    EXPECT_EQ(static_cast<uint8_t>(text[1]), 0x9E);
    EXPECT_EQ(static_cast<uint8_t>(text[2]), 0xC3);
    EXPECT_EQ(static_cast<uint8_t>(text[3]), 0xA9);
    EXPECT_EQ(text.back(), '\0');
}

TEST(DoorExchangeReaderTest, RandomIsReadFromItsPlaceInTheCollectedBytes)
{
    DoorExchangeReader reader;
    auto first = value({ 0xDD, 0, 0, 0, 0x01, 0x00, 0x00, 0x00 }, 20, 0);
    // The first value alone gives 1, from 0x01 at index 4 followed by zeros, read least
    // significant byte first.
    EXPECT_EQ(reader.read(first).random, 1u);
    // 40 bytes collected: bytes 43 to 46 lie beyond them.
    EXPECT_EQ(reader.read(value({ 0xDD }, 20, 0x33)).random, 0u);
    // 60 bytes: bytes 43 to 46 are bytes 3 to 6 of the third value.
    auto third = value({ 0xFE, 0, 0, 0x78, 0x56, 0x34, 0x12 }, 20, 0);
    EXPECT_EQ(reader.read(third).random, 0x12345678u);
    EXPECT_FALSE(reader.read(value({ 0x42 }, 20)).random);
}

TEST(DoorExchangeReaderTest, ReadyValuesAskForTheFrameEachTime)
{
    DoorExchangeReader reader;
    // An empty value and any value starting with 0x00 ask for the frame, whatever their length.
    EXPECT_TRUE(reader.read({}).frameRequested);
    EXPECT_TRUE(reader.read({ 0x00 }).frameRequested);
    EXPECT_TRUE(reader.read(value({ 0x00 }, 20)).frameRequested);
    EXPECT_FALSE(reader.read({ 0x01 }).frameRequested);
    EXPECT_FALSE(reader.read(value({ 0xDD }, 20)).frameRequested);
}

TEST(DoorExchangeReaderTest, OversizeValuesAreCappedAndResultsLeaveNothingBehind)
{
    DoorExchangeReader reader;
    for (int i { 0 }; i < 4; ++i)
        reader.read(value({ 0xFE }, 5000));
    // Four 5000-byte values fill no more than kBufferSize, so oversize input is capped and does
    // not grow the buffer.
    EXPECT_EQ(reader.randomBytes(), DoorExchangeReader::kBufferSize);

    auto big = value({ 0xDE }, 5000);
    // A 0xDE value of 5000 bytes with byte 16 = 0 completes at once, even with random bytes
    // gathered before it.
    big[16] = 0;
    auto step = reader.read(big);
    ASSERT_TRUE(step.result);
    EXPECT_EQ(step.result->result, 0);
    EXPECT_EQ(reader.resultBytes(), 0u);
    EXPECT_EQ(reader.randomBytes(), 0u);
    EXPECT_FALSE(reader.resultBegun());
    // A later piece does not find the old result's bytes.
    EXPECT_FALSE(reader.read(value({ 0x42 }, 20)).result);
}

TEST(DoorExchangeReaderTest, ResetForgetsAHalfReceivedResult)
{
    DoorExchangeReader reader;
    reader.read(value({ 0xDE }, 10, 0x00));
    reader.reset();
    // Without the reset these 10 bytes would complete the old result with byte 16 = 0.
    EXPECT_FALSE(reader.read(value({ 0xDD }, 10, 0x00)).result);
    EXPECT_FALSE(reader.resultBegun());
}

}
