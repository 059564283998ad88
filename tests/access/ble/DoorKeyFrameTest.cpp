/*
 * Tests for DoorKeyFrame's static helpers against hand-worked bytes. randomByte folds a 32-bit
 * random into one byte. scrambledFID mixes each FID character with that byte, its position and a
 * scramble byte, and writes the result as two upper-case hex digits. build puts a 16-byte header
 * before that text, and pieces cuts data into 8-byte chunks. Each helper is called on its own, so
 * the tests share no state and need no call order.
 */
#include "access/ble/DoorKeyFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Skips the 16-byte header that build writes, leaving only the hex text of the FID.
std::string textOf(const Bytes& frame) { return std::string(frame.begin() + 16, frame.end()); }

TEST(DoorKeyFrameTest, RandomByteIsTheNotOfItsBytesXor)
{
    // The four bytes XOR to 0x01^0x02^0x03^0x04 = 0x04, and its complement is 0xFB.
    EXPECT_EQ(DoorKeyFrame::randomByte(0x04030201), 0xFB);
    EXPECT_EQ(DoorKeyFrame::randomByte(0), 0xFF);
    // Four equal bytes cancel to 0, so the complement is 0xFF, the same as for a random of 0.
    EXPECT_EQ(DoorKeyFrame::randomByte(0xFFFFFFFF), 0xFF);
    EXPECT_EQ(DoorKeyFrame::randomByte(0x000000FF), 0x00);
}

TEST(DoorKeyFrameTest, FIDIsScrambledByteByByteWithItsPosition)
{
    struct Case {
        const char* what;
        std::string fid;
        uint32_t random;
        uint8_t scrambleByte;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        // 0x41 ^ 0xFB = 0xBA; then ^ 0x5A = 0xE0.
        { "one character, no scramble byte", "A", 0x04030201, 0x00, "BA" },
        { "one character with scramble byte", "A", 0x04030201, 0x5A, "E0" },
        // Equal characters differ by their position: 0x41^0xFF^0 = BE, 0x41^0xFF^1 = BF.
        { "equal characters at 0 and 1", "AA", 0, 0x00, "BEBF" },
        { "empty FID", "", 0x12345678, 0x5A, "" },
        { "over 127 characters", std::string(128, 'a'), 0, 0x5A, std::nullopt },
        { "not ASCII", "\xC3\xA9t\xC3\xA9", 0, 0x5A, std::nullopt },
        { "one byte above 127 at the end", "abc\x80", 0, 0x5A, std::nullopt },
    };
    // A FID over 127 characters, or one holding any byte above 127, gives no text at all rather
    // than a shortened one.
    for (const auto& c : cases)
        EXPECT_EQ(DoorKeyFrame::scrambledFID(c.fid, c.random, c.scrambleByte), c.text) << c.what;

    // Position is counted in one byte: character 256 would take 0 again, but 127 is the most there is.
    auto longest = DoorKeyFrame::scrambledFID(std::string(127, 'a'), 0, 0);
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->size(), 254u);
    EXPECT_EQ(longest->substr(252), "E0"); // 'a' ^ 0xFF ^ 126 = 0x9E ^ 0x7E
}

TEST(DoorKeyFrameTest, RandomsWithTheSameByteXorGiveTheSameText)
{
    // Only the XOR of the four bytes matters: 0x01020304 folds to 0x04 like 0x04030201, while
    // 0x04030200 folds to 0x05 and so gives 0xFA.
    EXPECT_EQ(
        DoorKeyFrame::scrambledFID("FID-9", 0x04030201, 0x5A), DoorKeyFrame::scrambledFID("FID-9", 0x01020304, 0x5A));
    EXPECT_NE(
        DoorKeyFrame::scrambledFID("FID-9", 0x04030201, 0x5A), DoorKeyFrame::scrambledFID("FID-9", 0x04030200, 0x5A));
}

TEST(DoorKeyFrameTest, FrameHeaderIsLittleEndianWithZeroReservedBytes)
{
    auto frame = DoorKeyFrame::build("AB", 0xA1B2C3D4, 0x5A);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), 20u);
    // Byte 0 is 0xDD, bytes 4 to 7 hold the random with its low byte first, byte 8 is 1, and bytes
    // 12 to 15 hold the text length, 4 for two characters; every other byte is 0.
    const Bytes header { 0xDD, 0x00, 0x00, 0x00, 0xD4, 0xC3, 0xB2, 0xA1, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00,
        0x00 };
    EXPECT_EQ(Bytes(frame->begin(), frame->begin() + 16), header);
    EXPECT_EQ(textOf(*frame), *DoorKeyFrame::scrambledFID("AB", 0xA1B2C3D4, 0x5A));
    for (char digit : textOf(*frame))
        EXPECT_TRUE((digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F')) << digit;

    auto longest = DoorKeyFrame::build(std::string(127, 'z'), 1, 0x5A);
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->size(), 16u + 254u);
    // 127 characters give 254 hex digits, 0xFE, which fits in byte 12 and leaves byte 13 at 0.
    EXPECT_EQ((*longest)[12], 254);
    EXPECT_EQ((*longest)[13], 0);

    // A FID that scrambledFID refuses gives no frame either.
    EXPECT_FALSE(DoorKeyFrame::build(std::string(128, 'z'), 1, 0x5A));
    EXPECT_FALSE(DoorKeyFrame::build("caf\xC3\xA9", 1, 0x5A));
}

TEST(DoorKeyFrameTest, DataIsCutIntoEightBytePieces)
{
    struct Case {
        size_t size;
        std::vector<size_t> pieces;
    };
    const Case cases[] = {
        { 0, {} },
        { 5, { 5 } },
        { 8, { 8 } },
        { 9, { 8, 1 } },
        { 20, { 8, 8, 4 } }, // a 2-character FID
        { 24, { 8, 8, 8 } }, // a 4-character FID
        { 270, std::vector<size_t>(33, 8) },
    };
    for (const auto& c : cases) {
        Bytes data(c.size);
        // Each byte holds its own index, so rejoining the pieces shows any byte that was lost,
        // doubled or moved.
        for (size_t i { 0 }; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i);
        auto pieces = DoorKeyFrame::pieces(data);
        std::vector<size_t> sizes;
        Bytes joined;
        for (const auto& piece : pieces) {
            sizes.push_back(piece.size());
            joined.insert(joined.end(), piece.begin(), piece.end());
        }
        auto expected = c.pieces;
        // 270 bytes make 33 full pieces plus a 6-byte remainder, which the table's run of 8s
        // cannot express.
        if (c.size == 270)
            expected.push_back(6);
        EXPECT_EQ(sizes, expected) << c.size;
        EXPECT_EQ(joined, data) << c.size;
    }
}

}
