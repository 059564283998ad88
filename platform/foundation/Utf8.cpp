/*
 * Converts text between UTF-8, UTF-16 and code points, and tells whether bytes are well-formed
 * UTF-8. The checker decodes by the lead byte's bit pattern and refuses a bad result only after
 * decoding it. The UTF-8 decoder instead tests each second byte against the range leadOf gives.
 * That lets it stop at the first byte that cannot continue a sequence and turn what it has read
 * into one U+FFFD. The encoders check nothing and expect scalar values.
 */
#include "platform/foundation/Utf8.h"

#include <cstdint>

namespace foundation {

namespace {

    constexpr char32_t kReplacement = 0xFFFD;

    // The bytes that may follow a lead byte as its second one; the third and fourth are always 0x80..0xBF.
    struct Lead {
        size_t length;
        unsigned char low;
        unsigned char high;
    };

    // Length 0 marks bytes that cannot start a sequence: continuation bytes, 0xC0, 0xC1 and 0xF5
    // and above. The narrowed second-byte ranges shut out overlong forms (E0, F0), surrogates (ED)
    // and values past U+10FFFF (F4).
    Lead leadOf(unsigned char byte)
    {
        if (byte >= 0xC2 && byte <= 0xDF)
            return { 2, 0x80, 0xBF };
        if (byte == 0xE0)
            return { 3, 0xA0, 0xBF };
        if (byte == 0xED)
            return { 3, 0x80, 0x9F };
        if (byte >= 0xE1 && byte <= 0xEF)
            return { 3, 0x80, 0xBF };
        if (byte == 0xF0)
            return { 4, 0x90, 0xBF };
        if (byte == 0xF4)
            return { 4, 0x80, 0x8F };
        if (byte >= 0xF1 && byte <= 0xF3)
            return { 4, 0x80, 0xBF };
        return { 0, 0, 0 };
    }

}

bool isValidUtf8(std::string_view bytes)
{
    // The least code point each length may encode. C0 80 decodes to 0, which is below 0x80, so
    // that overlong form is refused.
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

std::u32string codePointsOfUtf8(std::string_view bytes)
{
    std::u32string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[i++]);
        if (byte < 0x80) {
            out += byte;
            continue;
        }
        auto lead = leadOf(byte);
        // Keeps the lead's payload bits: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three and 0x07
        // for four.
        char32_t codePoint = byte & (0x7F >> lead.length);
        size_t read = 1;
        // A byte out of range is not consumed, so it starts the next sequence: E1 80 41 gives
        // U+FFFD and then 'A'.
        while (read < lead.length && i < bytes.size()) {
            auto next = static_cast<unsigned char>(bytes[i]);
            auto low = read == 1 ? lead.low : 0x80;
            auto high = read == 1 ? lead.high : 0xBF;
            if (next < low || next > high)
                break;
            codePoint = (codePoint << 6) | (next & 0x3F);
            ++read;
            ++i;
        }
        out += lead.length != 0 && read == lead.length ? codePoint : kReplacement;
    }
    return out;
}

std::u32string codePointsOfUtf16(std::u16string_view units)
{
    std::u32string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t unit = units[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            out += unit;
        } else if (unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Joins a pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and ++i
            // consumes the low unit.
            out += 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else {
            // A lone surrogate costs only its own unit; the unit after it is read afresh.
            out += kReplacement;
        }
    }
    return out;
}

// There is no range check; the byte count follows from the size alone, so U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8Of(std::u32string_view codePoints)
{
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints)
        appendUtf8(out, c);
    return out;
}

std::u16string utf16Of(std::u32string_view codePoints)
{
    std::u16string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // U+1F600 less 0x10000 is 0xF600, which splits into 0x3D and 0x200: D83D DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}
