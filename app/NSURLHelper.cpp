/*
 * Parses a query by splitting on "&" and "=", then decodes each value's percent escapes and falls
 * back to the raw value when decoding fails.
 */
#include "app/NSURLHelper.h"
#include "platform/foundation/Utf8.h"

#include <vector>

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    // Empty pieces are kept: "a&&b" gives "a", "" and "b", and a text without the separator gives
    // one piece.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        auto end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> removePercentEncoding(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes.push_back(text[i]);
            continue;
        }
        // An escape needs two characters after the "%", so "%4" at the end fails.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexDigit(text[i + 1]);
        int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Decoded bytes that are not UTF-8, such as "%FF", fail as a whole.
    if (!foundation::isValidUtf8(bytes))
        return std::nullopt;
    return bytes;
}

}

namespace Helper {

std::map<std::string, std::string> parseURLParams(const std::optional<std::string>& query)
{
    std::map<std::string, std::string> params;
    if (!query)
        return params;
    for (const auto& part : split(*query, '&')) {
        auto pieces = split(part, '=');
        // Parts such as "flag" or "a=b=c" are dropped here.
        if (pieces.size() != 2)
            continue;
        auto value = removePercentEncoding(pieces[1]);
        // operator[] lets a later pair with the same key overwrite an earlier one.
        params[pieces[0]] = value ? std::move(*value) : pieces[1];
    }
    return params;
}

}
