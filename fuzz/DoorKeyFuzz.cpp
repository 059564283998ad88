// Reads any bytes as a door key string, as the key list does with the key service's texts.
#include "access/ble/DesCipher.h"
#include "access/ble/DoorQRPass.h"
#include "access/ble/eMBW_MoProtocol.h"
#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Reports : eMBW_MoProtocolDelegate {
    void getKeyCheckAnswer(int code, const nlohmann::json&) override
    {
        if (code == eMBW_MoProtocol::kExpiresSoon)
            ++expiring;
        else if (code == eMBW_MoProtocol::kDropped)
            ++dropped;
        else
            std::abort();
    }
    size_t expiring { 0 };
    size_t dropped { 0 };
};

// The key service's way of writing a text: each byte plus its pad character, then the pad and its length.
std::string encode(const std::string& text, const std::string& pad)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto code = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) + static_cast<uint8_t>(pad[i % pad.size()]));
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out + pad + "0123456789abcdef"[pad.size()];
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);

    // As a key string: every entry is kept or dropped, never both, and the lists stay parallel.
    auto reports = std::make_shared<Reports>();
    eMBW_MoProtocol keys;
    keys.setDelegate(reports);
    keys.decodeKey({ nlohmann::json { { "encryptStr", input } } });
    auto kept = keys.keyArray().size();
    if (kept + reports->dropped != 1 || keys.FIDArray().size() != kept || keys.bleNameArray().size() != kept)
        std::abort();
    if (kept == 1 && keys.keyArray()[0] != input)
        std::abort();

    // As a key of a QR pass: whatever the key holds, the pass is whole encrypted blocks and the key's digits,
    // and it decrypts to a text headed as its form says.
    keys.getInfo(input);
    DoorQRPass builder { [](int64_t low, int64_t) { return low; }, "wmbk",
        [] { return std::string { "6E400001-B5A3-F393-E0A9-E50E24DCCA9E" }; } };
    auto pass = builder.build({ nlohmann::json { { "encryptStr", input } } }, 60);
    if (!pass || pass->size() < 20 || (pass->size() - 4) % 16 != 0 || pass->substr(pass->size() - 4) != "1000")
        std::abort();
    DesCipher::Block key { 'w', 'm', 'b', 'k', '1', '0', '0', '0' };
    std::string plain;
    for (size_t offset = 0; offset + 4 < pass->size(); offset += 16) {
        DesCipher::Block block {};
        for (size_t i = 0; i < 8; ++i)
            block[i] = static_cast<uint8_t>(std::stoul(pass->substr(offset + i * 2, 2), nullptr, 16));
        DesCipher::crypt(block, key, DesCipher::Direction::Decrypt);
        plain.append(block.begin(), block.end());
    }
    bool fidForm = plain.rfind("1,", 0) == 0;
    bool snForm = plain.rfind("6E400001B5A3F393E0A9E50E24DCCA9E,", 0) == 0 && plain.find(",V1.2,") != std::string::npos;
    if (fidForm == snForm)
        std::abort();

    // As a text with a pad in front (first byte: the pad's length, then the pad): what the service writes
    // decodes to the text again.
    if (size >= 2) {
        size_t padSize = 1 + data[0] % 15;
        if (size >= 1 + padSize) {
            std::string pad;
            for (size_t i = 0; i < padSize; ++i)
                pad.push_back(static_cast<char>(0x20 + data[1 + i] % 0x5F));
            std::string text(reinterpret_cast<const char*>(data + 1 + padSize), size - 1 - padSize);
            auto decoded = eMBW_MoProtocol::decode(encode(text, pad));
            if (!decoded || *decoded != text)
                std::abort();
        }
    }
    return 0;
}
