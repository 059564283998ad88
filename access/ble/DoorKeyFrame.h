#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The key frame written to a door controller: a 16-byte little-endian header (command 0xDD, the connection
// random, type 1, three zero bytes, the text length) and the FID scrambled with the random and the fixed
// scramble byte, as upper-case hexadecimal text. The controllers read exactly this layout; the scramble is
// theirs, not a protection (see docs/door-protocol.md).
class DoorKeyFrame {
public:
    static constexpr uint32_t kCommand { 0xDD };
    static constexpr uint8_t kType { 1 };
    static constexpr size_t kHeaderSize { 16 };
    static constexpr size_t kMaxFIDLength { 127 };
    static constexpr size_t kPieceSize { 8 };

    // The byte that the random adds to every FID byte: the NOT of the XOR of its four bytes.
    static uint8_t randomByte(uint32_t random);
    // The scrambled FID as hexadecimal text, two digits per byte; none when the FID is longer than 127
    // characters or not ASCII, which the text buffer of the controllers cannot take.
    static std::optional<std::string> scrambledFID(const std::string& fid, uint32_t random, uint8_t scrambleByte);
    // The whole frame, or none for an FID that scrambledFID refuses.
    static std::optional<std::vector<uint8_t>> build(const std::string& fid, uint32_t random, uint8_t scrambleByte);
    // The data cut into consecutive 8-byte pieces and a last shorter one for what remains.
    static std::vector<std::vector<uint8_t>> pieces(const std::vector<uint8_t>& data);
};
