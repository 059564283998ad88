/*
 * Measures how deeply JSON lists and dictionaries or XML elements nest in one scan, without
 * parsing. Each scan returns as soon as the deepest level passes the limit, so its answer is at
 * most limit + 1.
 */
#include "platform/foundation/TextBounds.h"

#include <algorithm>

namespace foundation::TextBounds {

size_t jsonNesting(std::string_view text, size_t limit)
{
    size_t depth = 0;
    size_t deepest = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

size_t xmlNesting(std::string_view text, size_t limit)
{
    constexpr auto npos = std::string_view::npos;
    size_t depth = 0;
    size_t deepest = 0;
    size_t i = 0;
    while ((i = text.find('<', i)) != npos) {
        auto rest = text.substr(i);
        // Markup that opens no element ends at its own closing text.
        std::string_view closing;
        if (rest.starts_with("<!--"))
            closing = "-->";
        else if (rest.starts_with("<![CDATA["))
            closing = "]]>";
        else if (rest.starts_with("<?"))
            closing = "?>";
        if (!closing.empty()) {
            // An unterminated comment, CDATA or instruction ends the scan with the depth reached
            // so far.
            auto end = text.find(closing, i + 2);
            if (end == npos)
                break;
            i = end + closing.size();
            continue;
        }
        if (rest.starts_with("</")) {
            if (depth > 0)
                --depth;
            // Only "</" is consumed; the rest of the end tag is passed by the next search for '<'.
            i += 2;
            continue;
        }
        bool declaration = rest.starts_with("<!");
        // The tag ends at the first '>' outside a quoted attribute value.
        size_t j = i + 1;
        char quote = 0;
        for (; j < text.size(); ++j) {
            char c = text[j];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        // An empty element counts a level without opening one: "<a><b/></a>" reaches 2.
        bool empty = j < text.size() && j > i + 1 && text[j - 1] == '/';
        if (!declaration) {
            deepest = std::max(deepest, depth + 1);
            if (deepest > limit)
                return deepest;
            if (!empty)
                ++depth;
        }
        // A tag still open at the end of the text has been counted before the scan stops.
        if (j >= text.size())
            break;
        i = j + 1;
    }
    return deepest;
}

bool jsonWithinNesting(std::string_view text, size_t limit) { return jsonNesting(text, limit) <= limit; }

bool xmlWithinNesting(std::string_view text, size_t limit) { return xmlNesting(text, limit) <= limit; }

}
