#include "platform/web/HtmlDocument.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>

namespace web {

namespace {

    std::string lowercased(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

    void appendUtf8(std::string& out, uint32_t code)
    {
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Collapses runs of whitespace to one space within lines, trims lines and drops empty ones.
    std::string collapse(const std::string& text)
    {
        std::string out;
        std::string line;
        bool pendingSpace = false;
        auto endLine = [&] {
            if (!line.empty()) {
                if (!out.empty())
                    out += '\n';
                out += line;
            }
            line.clear();
            pendingSpace = false;
        };
        for (unsigned char c : text) {
            if (c == '\n') {
                endLine();
            } else if (isSpace(c)) {
                pendingSpace = !line.empty();
            } else {
                if (pendingSpace)
                    line += ' ';
                pendingSpace = false;
                line += static_cast<char>(c);
            }
        }
        endLine();
        return out;
    }

    std::string oneLine(const std::string& text)
    {
        auto line = collapse(text);
        std::replace(line.begin(), line.end(), '\n', ' ');
        return line;
    }

    const std::set<std::string>& blockElements()
    {
        static const std::set<std::string> names { "address", "article", "aside", "blockquote", "br", "dd", "div", "dl",
            "dt", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "li", "main", "nav", "ol", "p",
            "pre", "section", "table", "td", "th", "tr", "ul" };
        return names;
    }

    struct Tag {
        std::string name; // lower case, without "/"
        bool closing { false };
        std::string attributes;
    };

    Tag parseTag(const std::string& inside)
    {
        Tag tag;
        size_t i = 0;
        if (i < inside.size() && inside[i] == '/') {
            tag.closing = true;
            ++i;
        }
        size_t start = i;
        while (i < inside.size() && !isSpace(inside[i]) && inside[i] != '/' && inside[i] != '>')
            ++i;
        tag.name = lowercased(inside.substr(start, i - start));
        tag.attributes = inside.substr(i);
        return tag;
    }

    std::string attribute(const std::string& attributes, const std::string& wanted)
    {
        size_t i = 0;
        while (i < attributes.size()) {
            while (i < attributes.size() && (isSpace(attributes[i]) || attributes[i] == '/'))
                ++i;
            size_t start = i;
            while (i < attributes.size() && !isSpace(attributes[i]) && attributes[i] != '=' && attributes[i] != '/')
                ++i;
            std::string name = lowercased(attributes.substr(start, i - start));
            if (name.empty()) {
                ++i;
                continue;
            }
            while (i < attributes.size() && isSpace(attributes[i]))
                ++i;
            std::string value;
            if (i < attributes.size() && attributes[i] == '=') {
                ++i;
                while (i < attributes.size() && isSpace(attributes[i]))
                    ++i;
                if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
                    char quote = attributes[i++];
                    size_t end = attributes.find(quote, i);
                    value = attributes.substr(i, end == std::string::npos ? std::string::npos : end - i);
                    i = end == std::string::npos ? attributes.size() : end + 1;
                } else {
                    size_t vstart = i;
                    while (i < attributes.size() && !isSpace(attributes[i]))
                        ++i;
                    value = attributes.substr(vstart, i - vstart);
                }
            }
            if (name == wanted)
                return HtmlDocument::decodeEntities(value);
        }
        return {};
    }

    // Position after the element that starts raw text (script, style, title) ends, case-insensitively.
    size_t findClosing(const std::string& lowerHtml, const std::string& name, size_t from)
    {
        auto at = lowerHtml.find("</" + name, from);
        return at == std::string::npos ? lowerHtml.size() : at;
    }

}

std::string HtmlDocument::decodeEntities(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        auto semicolon = text.find(';', i);
        if (semicolon == std::string::npos || semicolon - i > 10) {
            out += text[i++];
            continue;
        }
        std::string entity = text.substr(i + 1, semicolon - i - 1);
        bool decoded = true;
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity == "nbsp")
            out += ' ';
        else if (entity == "yen")
            appendUtf8(out, 0xA5);
        else if (entity.size() > 1 && entity[0] == '#') {
            bool hex = entity[1] == 'x' || entity[1] == 'X';
            std::string digits = entity.substr(hex ? 2 : 1);
            bool valid = !digits.empty() && digits.size() <= 7
                && std::all_of(digits.begin(), digits.end(),
                    [hex](unsigned char c) { return hex ? std::isxdigit(c) != 0 : std::isdigit(c) != 0; });
            if (valid)
                appendUtf8(out, static_cast<uint32_t>(std::stoul(digits, nullptr, hex ? 16 : 10)));
            else
                decoded = false;
        } else {
            decoded = false;
        }
        if (decoded) {
            i = semicolon + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

HtmlDocument HtmlDocument::parse(const std::string& html)
{
    HtmlDocument document;
    std::string lower = lowercased(html);
    bool hasBody = lower.find("<body") != std::string::npos;
    bool inBody = !hasBody;
    bool inHead = false;
    std::string bodyText;
    std::optional<Link> link;

    size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            auto next = html.find('<', i);
            if (next == std::string::npos)
                next = html.size();
            if (inBody && !inHead) {
                auto piece = decodeEntities(html.substr(i, next - i));
                bodyText += piece;
                if (link)
                    link->text += piece;
            }
            i = next;
            continue;
        }
        if (lower.compare(i, 4, "<!--") == 0) {
            auto end = html.find("-->", i + 4);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        auto close = html.find('>', i);
        if (close == std::string::npos)
            break;
        if (html[i + 1] == '!' || html[i + 1] == '?') {
            i = close + 1;
            continue;
        }
        Tag tag = parseTag(html.substr(i + 1, close - i - 1));
        i = close + 1;
        if (tag.name.empty())
            continue;

        if (!tag.closing && (tag.name == "script" || tag.name == "style" || tag.name == "title")) {
            size_t end = findClosing(lower, tag.name, i);
            if (tag.name == "title" && document.m_title.empty())
                document.m_title = oneLine(decodeEntities(html.substr(i, end - i)));
            auto after = html.find('>', end);
            i = after == std::string::npos ? html.size() : after + 1;
            continue;
        }
        if (tag.name == "head")
            inHead = !tag.closing;
        else if (tag.name == "body")
            inBody = !tag.closing || !hasBody;
        else if (tag.name == "a") {
            if (!tag.closing) {
                auto href = attribute(tag.attributes, "href");
                link = href.empty() ? std::nullopt : std::optional<Link>(Link { href, {} });
            } else if (link) {
                link->text = oneLine(link->text);
                document.m_links.push_back(*link);
                link.reset();
            }
        }
        if (blockElements().count(tag.name))
            bodyText += '\n';
    }
    if (link) {
        link->text = oneLine(link->text);
        document.m_links.push_back(*link);
    }
    document.m_text = collapse(bodyText);
    return document;
}

}
