#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ble {

// A Bluetooth UUID in its byte form: 2 bytes for a 16-bit UUID, 16 for a 128-bit one, most significant byte
// first. A 16-bit UUID stands for the 128-bit UUID of the Bluetooth base ("0000XXXX-0000-1000-8000-00805F9B34FB"),
// and == compares that full form, so UUIDs of different widths compare without reading past either one.
class Uuid {
public:
    Uuid() = default;
    static Uuid from16(uint16_t value);
    // "FFE0" or "6E400001-B5A3-F393-E0A9-E50E24DCCA9E" (either case); nothing for any other text.
    static std::optional<Uuid> fromString(const std::string& text);
    // 2 or 16 bytes; nothing for any other length.
    static std::optional<Uuid> fromBytes(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& data() const { return m_bytes; }
    bool isEmpty() const { return m_bytes.empty(); }
    // The 128-bit form (empty for an empty UUID).
    std::vector<uint8_t> fullData() const;
    // "FFE0" for a 16-bit UUID, the hyphenated upper-case form for a 128-bit one.
    std::string toString() const;

    bool operator==(const Uuid& other) const { return fullData() == other.fullData(); }
    bool operator<(const Uuid& other) const { return fullData() < other.fullData(); }

private:
    explicit Uuid(std::vector<uint8_t> bytes)
        : m_bytes { std::move(bytes) }
    {
    }

    std::vector<uint8_t> m_bytes;
};

}
