// Reads any bytes as a text parameter of a request to the stand-in operator: the check of its texts must agree
// with the platform's own UTF-8 reading (taken exactly for well-formed text without control characters, counted
// in code points), and a style list must offer only its own pieces.
#include "platform/foundation/Utf8.h"
#include "server/RequestChecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool isControl(char32_t point, bool multiline)
{
    if (point == '\t' || point == '\n' || point == '\r')
        return !multiline;
    return point < 0x20 || point == 0x7F || point == 0xFFFE || point == 0xFFFF;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool multiline : { false, true }) {
        auto count = operatorstub::RequestChecks::characterCount(text, multiline);
        bool expected = foundation::isValidUtf8(text);
        size_t points { 0 };
        if (expected) {
            auto decoded = foundation::codePointsOfUtf8(text);
            points = decoded.size();
            for (auto point : decoded)
                expected = expected && !isControl(point, multiline);
        }
        if (count.has_value() != expected || (count && *count != points))
            std::abort();
    }
    // The first byte splits the input into a style list and a style.
    if (size > 0) {
        auto split = std::min<size_t>(data[0], size - 1);
        auto styles = text.substr(1, split);
        auto style = text.substr(1 + split);
        bool offered = operatorstub::RequestChecks::offersStyle(styles, style);
        if (offered && !style.empty() && styles.find(style) == std::string_view::npos)
            std::abort();
        if (offered && style.find(',') != std::string_view::npos)
            std::abort();
    }
    return 0;
}
