#include "platform/foundation/Utf8.h"

#include <cstdint>

namespace foundation {

bool isValidUtf8(std::string_view bytes)
{
    static constexpr uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        uint32_t codePoint = length == 1 ? lead
            : length == 2                ? (lead & 0x1F)
            : length == 3                ? (lead & 0x0F)
                                         : (lead & 0x07);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}
