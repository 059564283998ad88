#include "server/BodyReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace operatorstub::BodyReader {

namespace {

    // No entity substitution, no DTD loading, no network.
    constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

    bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Whether the elements nest no deeper than maxNesting and number no more than maxElements; the scan stops at
    // the first bound passed. Comments, CDATA, processing instructions and quoted attribute values hold none; an
    // empty element tag counts.
    bool xmlWithinBounds(std::string_view text)
    {
        size_t depth { 0 }, elements { 0 };
        size_t i { 0 };
        auto skipPast = [&](std::string_view end) {
            auto found = text.find(end, i);
            i = found == std::string_view::npos ? text.size() : found + end.size();
        };
        while ((i = text.find('<', i)) != std::string_view::npos) {
            auto rest = text.substr(i);
            if (rest.starts_with("<!--")) {
                skipPast("-->");
            } else if (rest.starts_with("<![CDATA[")) {
                skipPast("]]>");
            } else if (rest.starts_with("<?")) {
                skipPast("?>");
            } else if (rest.starts_with("<!")) {
                skipPast(">");
            } else if (rest.starts_with("</")) {
                depth = depth > 0 ? depth - 1 : 0;
                skipPast(">");
            } else {
                if (++depth > maxNesting || ++elements > maxElements)
                    return false;
                char quote = 0;
                for (++i; i < text.size(); ++i) {
                    if (quote) {
                        if (text[i] == quote)
                            quote = 0;
                    } else if (text[i] == '"' || text[i] == '\'') {
                        quote = text[i];
                    } else if (text[i] == '>') {
                        if (text[i - 1] == '/')
                            --depth;
                        ++i;
                        break;
                    }
                }
            }
        }
        return true;
    }

    // Whether the lists and dictionaries nest no deeper than maxNesting and hold no more than maxElements values in
    // all (a text between quotes holds none).
    bool jsonWithinBounds(std::string_view text)
    {
        size_t depth { 0 }, values { 0 };
        bool quoted { false };
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (quoted) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == '[' || c == '{') {
                if (++depth > maxNesting || ++values > maxElements)
                    return false;
            } else if (c == ',') {
                if (++values > maxElements)
                    return false;
            } else if ((c == ']' || c == '}') && depth > 0) {
                --depth;
            }
        }
        return true;
    }

    // The text of an element: its text and CDATA children and those of the elements inside it. Entity references
    // stay unexpanded (a document without a document type holds none but the predefined ones, which the parser
    // has made text).
    void appendText(const xmlNode* node, std::string& out)
    {
        for (auto* child = node->children; child; child = child->next) {
            if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
                out += reinterpret_cast<const char*>(child->content);
            else if (child->type == XML_ELEMENT_NODE)
                appendText(child, out);
        }
    }

}

bool withinBounds(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    if (first == text.end())
        return true;
    if (*first == '<')
        return xmlWithinBounds(text);
    if (*first == '[' || *first == '{')
        return jsonWithinBounds(text);
    return true;
}

bool formWithinBounds(std::string_view text)
{
    size_t pairs { 1 };
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        if (++pairs > maxElements)
            return false;
    }
    return true;
}

bool declaresDocumentType(std::string_view text)
{
    // Another encoding would hide the declaration from this reading: UTF-16 and UTF-32 hold NUL bytes (and begin
    // with their byte-order marks), which UTF-8 XML never does. The parser is told the text is UTF-8 whatever it
    // declares.
    if (text.find('\0') != std::string_view::npos || text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE"))
        return true;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    size_t i { 0 };
    while (i < text.size()) {
        if (isSpace(text[i])) {
            ++i;
            continue;
        }
        auto rest = text.substr(i);
        std::string_view end;
        if (rest.starts_with("<?"))
            end = "?>";
        else if (rest.starts_with("<!--"))
            end = "-->";
        else
            // The root element begins the document (or something that is not XML): the prolog is over. Any other
            // markup declaration ("<!DOCTYPE", in any case) is a document type.
            return rest.starts_with("<!");
        auto found = text.find(end, i + 2);
        if (found == std::string_view::npos)
            return false;
        i = found + end.size();
    }
    return false;
}

std::optional<std::map<std::string, std::string>> xmlFields(std::string_view text)
{
    if (text.empty() || text.size() > INT_MAX || declaresDocumentType(text) || !xmlWithinBounds(text))
        return std::nullopt;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc {
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", kParseOptions), &xmlFreeDoc
    };
    // The parser found a document type the prolog reading did not: not read either.
    if (!doc || doc->intSubset || doc->extSubset)
        return std::nullopt;
    auto* root = xmlDocGetRootElement(doc.get());
    if (!root)
        return std::nullopt;
    std::map<std::string, std::string> fields;
    for (auto* child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        std::string content;
        appendText(child, content);
        fields[reinterpret_cast<const char*>(child->name)] = std::move(content);
    }
    return fields;
}

nlohmann::json json(std::string_view text)
{
    if (!jsonWithinBounds(text))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

}
