/*
 * Builds the key frame written to a door controller. The frame is a 16-byte header, with the
 * command, the controller's random and the text length little-endian and the type at byte 8,
 * followed by the FID scrambled byte by byte and written as upper-case hex. pieces then cuts any
 * data into writes of at most kPieceSize bytes.
 */
#include "access/ble/DoorKeyFrame.h"

#include <algorithm>

namespace {

void putLittleEndian(std::vector<uint8_t>& out, size_t offset, uint32_t value)
{
    for (size_t i { 0 }; i < 4; ++i)
        out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}

uint8_t DoorKeyFrame::randomByte(uint32_t random)
{
    // The four bytes are XORed together and the result inverted. For example, 0x01020304 folds to
    // 0x04, giving 0xFB.
    auto folded = static_cast<uint8_t>(random ^ (random >> 8) ^ (random >> 16) ^ (random >> 24));
    return static_cast<uint8_t>(~folded);
}

std::optional<std::string> DoorKeyFrame::scrambledFID(const std::string& fid, uint32_t random, uint8_t scrambleByte)
{
    // An FID longer than kMaxFIDLength, or with a byte above 0x7F, gives no text, and build then
    // gives no frame.
    if (fid.size() > kMaxFIDLength)
        return std::nullopt;
    static constexpr char kDigits[] { "0123456789ABCDEF" };
    uint8_t key = randomByte(random) ^ scrambleByte;
    std::string text;
    text.reserve(fid.size() * 2);
    for (size_t i { 0 }; i < fid.size(); ++i) {
        auto c = static_cast<uint8_t>(fid[i]);
        if (c > 0x7F)
            return std::nullopt;
        // Each character is XORed with the key and the low byte of its index. For example, 'A'
        // (0x41) at index 1 with key 0 gives 0x40, written "40".
        auto s = static_cast<uint8_t>(c ^ key ^ static_cast<uint8_t>(i));
        text.push_back(kDigits[s >> 4]);
        text.push_back(kDigits[s & 0x0F]);
    }
    return text;
}

std::optional<std::vector<uint8_t>> DoorKeyFrame::build(const std::string& fid, uint32_t random, uint8_t scrambleByte)
{
    auto text = scrambledFID(fid, random, scrambleByte);
    if (!text)
        return std::nullopt;
    // The reserved bytes 9 to 11 stay zero.
    std::vector<uint8_t> frame(kHeaderSize + text->size(), 0);
    putLittleEndian(frame, 0, kCommand);
    putLittleEndian(frame, 4, random);
    frame[8] = kType;
    putLittleEndian(frame, 12, static_cast<uint32_t>(text->size()));
    std::copy(text->begin(), text->end(), frame.begin() + kHeaderSize);
    return frame;
}

std::vector<std::vector<uint8_t>> DoorKeyFrame::pieces(const std::vector<uint8_t>& data)
{
    std::vector<std::vector<uint8_t>> out;
    for (size_t offset { 0 }; offset < data.size(); offset += kPieceSize) {
        // The last piece takes what is left and may be shorter; empty data gives no pieces.
        size_t size { std::min(kPieceSize, data.size() - offset) };
        out.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(offset),
            data.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    return out;
}
