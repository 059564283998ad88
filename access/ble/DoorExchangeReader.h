#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reads the values that a door controller notifies during the key exchange. The first byte says what a
// value is: 0x00 (or an empty value) asks for the key frame, 0xFE or 0xDD carry the controller's random,
// 0xDE begins the result; any other value only continues a result that has begun. A result is complete
// once 17 bytes are held; byte 16 is the answer (0 = opened).
// Values are read up to 1024 bytes and the collected randoms are kept up to 1024 bytes; a completed result
// empties the buffers, so no byte of one result can complete another.
class DoorExchangeReader {
public:
    static constexpr size_t kBufferSize { 1024 };
    static constexpr size_t kResultSize { 17 };
    static constexpr size_t kResultTextSize { 70 };

    struct Result {
        int result { 0 };
        // 70 characters, one for each of the first 70 result bytes (0 past the end), each the character of
        // that code, in UTF-8.
        std::string text;
    };

    struct Step {
        bool frameRequested { false };
        std::optional<uint32_t> random;
        std::optional<Result> result;
    };

    Step read(const std::vector<uint8_t>& value);
    // Forgets a half-received result and the collected randoms.
    void reset();

    bool resultBegun() const { return m_resultBegun; }
    size_t randomBytes() const { return m_randomData.size(); }
    size_t resultBytes() const { return m_resultData.size(); }

private:
    std::vector<uint8_t> m_randomData;
    std::vector<uint8_t> m_resultData;
    bool m_resultBegun { false };
};
