/*
 * Sorts each notified value by its first byte. A random value is appended to a capped buffer, and
 * the random is re-read from the whole buffer each time. Once a 0xDE value has been seen, every
 * value is appended to the result buffer, whatever its first byte, until 17 bytes complete a
 * Result; completing one resets both buffers.
 */
#include "access/ble/DoorExchangeReader.h"

#include <algorithm>

namespace {

constexpr uint8_t kReady { 0x00 };
constexpr uint8_t kRandom { 0xFE };
constexpr uint8_t kRandomAlso { 0xDD };
constexpr uint8_t kResult { 0xDE };

// The random sits at bytes 4 to 7 of the collected random bytes, or at 43 to 46 once 40 or more have been
// collected; bytes past the collected data read as 0.
uint32_t randomAt(const std::vector<uint8_t>& data)
{
    // For example, a first 8-byte random value gives offset 4, and bytes 4 to 7 are read
    // little-endian. After 40 bytes have been collected, the offset is 43.
    size_t offset { data.size() < 40 ? size_t { 4 } : size_t { 43 } };
    uint32_t value { 0 };
    for (size_t i { 0 }; i < 4; ++i) {
        uint8_t byte { offset + i < data.size() ? data[offset + i] : uint8_t { 0 } };
        value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    return value;
}

void appendLatin1(std::string& text, uint8_t byte)
{
    if (byte < 0x80) {
        text.push_back(static_cast<char>(byte));
        return;
    }
    // Bytes 0x80 to 0xFF become two UTF-8 bytes; for example, 0xDE gives C3 9E.
    text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
}

}

DoorExchangeReader::Step DoorExchangeReader::read(const std::vector<uint8_t>& fullValue)
{
    Step step;
    auto size = std::min(fullValue.size(), kBufferSize);
    auto begin = fullValue.begin();
    auto end = fullValue.begin() + static_cast<std::ptrdiff_t>(size);
    // An empty value counts as kReady, so it requests a frame.
    uint8_t first { size > 0 ? fullValue[0] : kReady };

    if (first == kReady)
        step.frameRequested = true;
    if (first == kResult)
        m_resultBegun = true;

    if (first == kRandom || first == kRandomAlso) {
        auto room = kBufferSize - m_randomData.size();
        m_randomData.insert(m_randomData.end(), begin, begin + static_cast<std::ptrdiff_t>(std::min(size, room)));
        step.random = randomAt(m_randomData);
    }

    if (m_resultBegun) {
        // A value is appended whole while the buffer holds under 17 bytes, so the buffer can grow
        // past 17.
        if (m_resultData.size() < kResultSize)
            m_resultData.insert(m_resultData.end(), begin, end);
        if (m_resultData.size() >= kResultSize) {
            Result result;
            result.result = m_resultData[16];
            // Bytes beyond those held are read as 0, so the text always has exactly 70 characters.
            for (size_t i { 0 }; i < kResultTextSize; ++i)
                appendLatin1(result.text, i < m_resultData.size() ? m_resultData[i] : uint8_t { 0 });
            step.result = std::move(result);
            reset();
        }
    }
    return step;
}

void DoorExchangeReader::reset()
{
    m_randomData.clear();
    m_resultData.clear();
    m_resultBegun = false;
}
