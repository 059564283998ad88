/*
 * Turns UUID text and bytes into the 2- or 16-byte form and back. Text is checked for length,
 * hyphen places and hex digits before any bytes are kept. A 16-bit UUID is widened into the base
 * UUID whenever its full form is needed.
 */
#include "platform/ble/Uuid.h"

#include <array>
#include <cctype>

namespace ble {

namespace {

    // The Bluetooth base UUID; a 16-bit UUID fills its bytes 2 and 3.
    constexpr std::array<uint8_t, 16> kBase { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80,
        0x5F, 0x9B, 0x34, 0xFB };

    // Returns -1 for any character that is not a hex digit.
    int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    std::optional<std::vector<uint8_t>> hexBytes(const std::string& digits)
    {
        // An odd count is refused, so digits[i + 1] always exists.
        if (digits.size() % 2 != 0)
            return std::nullopt;
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < digits.size(); i += 2) {
            int high = hexValue(digits[i]);
            int low = hexValue(digits[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // For example "A3" gives 10 * 16 + 3 = 163.
            bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        }
        return bytes;
    }

}

Uuid Uuid::from16(uint16_t value)
{
    // High byte first: 0xFFE0 gives FF E0.
    return Uuid { std::vector<uint8_t> { static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF) } };
}

std::optional<Uuid> Uuid::fromString(const std::string& text)
{
    if (text.size() == 4) {
        auto bytes = hexBytes(text);
        if (!bytes)
            return std::nullopt;
        return Uuid { std::move(*bytes) };
    }
    if (text.size() != 36)
        return std::nullopt;
    std::string digits;
    for (size_t i = 0; i < text.size(); ++i) {
        // Hyphens only at 8, 13, 18 and 23 give the 8-4-4-4-12 groups, which leaves 32 digits, or
        // 16 bytes.
        bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace != (text[i] == '-'))
            return std::nullopt;
        if (!hyphenPlace)
            digits += text[i];
    }
    auto bytes = hexBytes(digits);
    if (!bytes)
        return std::nullopt;
    return Uuid { std::move(*bytes) };
}

std::optional<Uuid> Uuid::fromBytes(const std::vector<uint8_t>& bytes)
{
    // An empty UUID can come only from the default constructor.
    if (bytes.size() != 2 && bytes.size() != 16)
        return std::nullopt;
    return Uuid { bytes };
}

std::vector<uint8_t> Uuid::fullData() const
{
    // 16-byte and empty UUIDs are returned as they are.
    if (m_bytes.size() != 2)
        return m_bytes;
    std::vector<uint8_t> full(kBase.begin(), kBase.end());
    full[2] = m_bytes[0];
    full[3] = m_bytes[1];
    return full;
}

std::string Uuid::toString() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10; a 16-bit UUID gets none.
        if (m_bytes.size() == 16 && (i == 4 || i == 6 || i == 8 || i == 10))
            text += '-';
        text += kDigits[m_bytes[i] >> 4];
        text += kDigits[m_bytes[i] & 0x0F];
    }
    return text;
}

}
