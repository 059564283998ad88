/*
 * Small URL helpers used to route and read app-switch returns. scheme and host come back
 * lowercased, and query items are split on & and =, percent-decoded and kept in order.
 * percentEncode produces the reverse for a single value.
 */
#include "platform/kits/Url.h"

#include <algorithm>
#include <cctype>

namespace kits::Url {

namespace {

    std::string lowercased(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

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

    // A + becomes a space, and % followed by two hex digits becomes one byte. A % without two hex
    // digits after it is kept as it is: a%2Fb+c decodes to a/b c, and 100% stays 100%.
    std::string percentDecode(const std::string& text)
    {
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '+') {
                out += ' ';
            } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
                out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
                i += 2;
            } else {
                out += c;
            }
        }
        return out;
    }

}

std::string scheme(const std::string& url)
{
    auto colon = url.find(':');
    // A scheme needs a letter first, then only letters, digits, +, - or . up to the first colon;
    // otherwise the result is empty, as for 1app:x or /x:y.
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = url[i];
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return lowercased(url.substr(0, colon));
}

std::string host(const std::string& url)
{
    auto start = url.find("://");
    if (start == std::string::npos || scheme(url).empty())
        return {};
    start += 3;
    auto end = url.find_first_of("/?#", start);
    return lowercased(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

std::vector<std::pair<std::string, std::string>> queryItems(const std::string& url)
{
    std::vector<std::pair<std::string, std::string>> items;
    // Only the text between the first ? and the next # is read. Empty pairs from && are skipped,
    // and a name without = gets an empty value.
    auto question = url.find('?');
    if (question == std::string::npos)
        return items;
    auto end = url.find('#', question);
    std::string query = url.substr(question + 1, end == std::string::npos ? std::string::npos : end - question - 1);
    size_t start = 0;
    while (start < query.size()) {
        auto amp = std::min(query.find('&', start), query.size());
        std::string pair = query.substr(start, amp - start);
        if (!pair.empty()) {
            auto equals = pair.find('=');
            items.emplace_back(percentDecode(pair.substr(0, equals)),
                equals == std::string::npos ? std::string {} : percentDecode(pair.substr(equals + 1)));
        }
        start = amp + 1;
    }
    return items;
}

std::optional<std::string> queryValue(const std::string& url, const std::string& name)
{
    // When a name repeats, the first one wins. A name present without = gives an empty string,
    // unlike an absent name, which gives none.
    for (auto& [key, value] : queryItems(url)) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::string percentEncode(const std::string& text)
{
    // Letters, digits and -._~ pass through. Every other byte becomes % and two uppercase hex
    // digits, so a space gives %20 and / gives %2F.
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}
