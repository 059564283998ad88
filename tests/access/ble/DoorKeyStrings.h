#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace doorkeys {

// Appends the character of a code from 0 to 255 as UTF-8.
inline void appendCode(std::string& out, uint8_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// A key string as the door-key service writes one: each byte of the text plus its pad character, the pad
// (1 to 15 ASCII characters), and the pad length as one lower-case hexadecimal digit.
inline std::string keyString(const std::string& text, const std::string& pad = "k3y")
{
    std::string out;
    for (size_t i { 0 }; i < text.size(); ++i)
        appendCode(
            out, static_cast<uint8_t>(static_cast<uint8_t>(text[i]) + static_cast<uint8_t>(pad[i % pad.size()])));
    out += pad;
    out.push_back("0123456789abcdef"[pad.size()]);
    return out;
}

inline std::string recordText(const std::string& fid, const std::string& name, int64_t effecDateMs)
{
    return nlohmann::json {
        { "FID", fid }, { "bluetoochName", name }, { "effecDate", effecDateMs }, { "SN", "1" }
    }.dump();
}

inline nlohmann::json entry(const std::string& keyString) { return nlohmann::json { { "encryptStr", keyString } }; }

}
