/*
 * Implements the URL and form encoding helpers and the header line reader. percentEncode writes
 * every byte outside the unreserved set as uppercase %XX, and percentDecode reverses it leniently.
 * formEncode and formDecode join and split key=value pairs on '&' and '=' using those two.
 * readHeaderLine builds the ordered header list one line at a time.
 */
#include "platform/net/Http.h"

namespace net {

namespace {

    bool isUnreserved(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~';
    }

    int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    std::string_view trimmed(std::string_view text)
    {
        auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (!text.empty() && isSpace(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && isSpace(text.back()))
            text.remove_suffix(1);
        return text;
    }

}

std::string percentEncode(const std::string& text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Three output bytes per input byte is the worst case. Example: "a b/é" becomes
    // "a%20b%2F%C3%A9".
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        }
    }
    return out;
}

std::string percentDecode(const std::string& text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // An escape needs two characters after the '%'. A "%4" at the end, or "%zz", is copied
        // literally.
        if (c == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        // Only literal characters get the plus rule, so "%2B" decodes to '+' and not to a space.
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

// Spaces go out as "%20" rather than "+": both decode to a space on any form parser, and "%20" is also
// right when the same text ends up in a path.
std::string formEncode(const Fields& fields)
{
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty())
            out += '&';
        out += percentEncode(key);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

Fields formDecode(const std::string& text)
{
    Fields fields;
    size_t start = 0;
    // "<=" lets the text after the last '&' be read as a pair. Empty text yields no fields.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        std::string pair = text.substr(start, end - start);
        // Empty pairs ("a=1&&b=2", a trailing "&") carry nothing and are skipped.
        if (!pair.empty()) {
            // The split is at the first '=': "a=b=c" gives ("a", "b=c"), and "flag" alone gives
            // ("flag", "").
            size_t equals = pair.find('=');
            if (equals == std::string::npos)
                fields.emplace_back(percentDecode(pair, true), std::string {});
            else
                fields.emplace_back(
                    percentDecode(pair.substr(0, equals), true), percentDecode(pair.substr(equals + 1), true));
        }
        start = end + 1;
    }
    return fields;
}

void readHeaderLine(std::string_view line, Fields& headers)
{
    // With "HTTP/1.1 100 Continue" followed by "HTTP/1.1 200 OK", only the final reply's headers
    // remain.
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return;
    }
    size_t colon = line.find(':');
    // The blank line that ends the headers has no colon, so it adds nothing.
    if (colon == std::string_view::npos)
        return;
    auto name = trimmed(line.substr(0, colon));
    // Trimming the value strips the CRLF. Repeated names are all kept, in the order they arrived.
    if (!name.empty())
        headers.emplace_back(std::string(name), std::string(trimmed(line.substr(colon + 1))));
}

}
