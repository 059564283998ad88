// Reads any bytes as the values a door controller notifies during one exchange.
#include "access/ble/DoorExchangeReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// UTF-8 of exactly `characters` code points, each below U+0100.
bool isUtf8Of(const std::string& text, size_t characters)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        auto lead = static_cast<uint8_t>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead == 0xC2 || lead == 0xC3) ? 2 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        if (length == 2 && (static_cast<uint8_t>(text[i + 1]) & 0xC0) != 0x80)
            return false;
        i += length;
    }
    return count == characters;
}

}

// The input is a run of values, each a length byte pair (little-endian, so a value may be longer than the
// reader takes) followed by that many bytes, or by what is left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DoorExchangeReader reader;
    size_t at = 0;
    while (at + 2 <= size) {
        size_t length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        length = std::min(length, size - at);
        std::vector<uint8_t> value(data + at, data + at + length);
        at += length;

        auto step = reader.read(value);
        if (reader.randomBytes() > DoorExchangeReader::kBufferSize)
            std::abort();
        // A complete result leaves nothing behind; an incomplete one holds fewer than 17 bytes.
        if (reader.resultBytes() >= DoorExchangeReader::kResultSize)
            std::abort();
        if (step.result) {
            if (step.result->result < 0 || step.result->result > 255 || reader.resultBytes() != 0
                || !isUtf8Of(step.result->text, DoorExchangeReader::kResultTextSize))
                std::abort();
        }
        if (step.frameRequested != (value.empty() || value[0] == 0x00))
            std::abort();
    }
    return 0;
}
