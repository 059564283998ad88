#include "account/addresses/ResidentNameRule.h"

#include "platform/foundation/Utf8.h"

namespace {

constexpr char32_t kFirst = 0x4E00;
constexpr char32_t kLast = 0x9FFE;

}

bool ResidentNameRule::isValid(const std::string& name)
{
    if (!foundation::isValidUtf8(name))
        return false;
    size_t count = 0;
    for (size_t i = 0; i < name.size(); i += 3) {
        // Every character of the range takes three bytes; in well-formed text such a lead byte is followed
        // by its two continuation bytes.
        auto lead = static_cast<unsigned char>(name[i]);
        if ((lead & 0xF0) != 0xE0)
            return false;
        auto byte = [&name](size_t at) { return static_cast<char32_t>(static_cast<unsigned char>(name[at])); };
        char32_t point = ((byte(i) & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        if (point < kFirst || point > kLast)
            return false;
        ++count;
    }
    return count >= 2 && count <= 4;
}
