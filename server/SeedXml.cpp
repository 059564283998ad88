/*
 * Turns a seed XML file into a tree of Element values and helps write XML replies. read parses
 * with libxml2, and convert copies each element node into an Element, after which the libxml2
 * document is freed. all then searches that copy by name, while escaped and document build reply
 * text.
 */
#include "server/SeedXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace operatorstub::SeedXml {

namespace {

    using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

    std::string textOf(xmlNode* node)
    {
        // xmlNodeGetContent concatenates the text of all descendants, so a field for a nested
        // element holds its children's texts run together.
        auto* content = xmlNodeGetContent(node);
        std::string text = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        return text;
    }

    Element convert(xmlNode* node)
    {
        Element element;
        element.name = reinterpret_cast<const char*>(node->name);
        for (auto* child = node->children; child; child = child->next) {
            // Text, comment and other non-element nodes are skipped.
            if (child->type != XML_ELEMENT_NODE)
                continue;
            // map::emplace leaves an existing key alone, which is why the first child of a name
            // wins.
            element.fields.emplace(reinterpret_cast<const char*>(child->name), textOf(child));
            element.children.push_back(convert(child));
        }
        return element;
    }

    void collect(const Element& element, const std::string& name, std::vector<const Element*>& found)
    {
        // The root itself is checked first, so it can be among the results.
        if (element.name == name)
            found.push_back(&element);
        for (auto& child : element.children)
            collect(child, name, found);
    }

}

std::string Element::field(const std::string& key) const
{
    auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

std::optional<Element> read(const std::filesystem::path& file)
{
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    Document document { xmlReadFile(file.c_str(), "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc };
    if (!document)
        return std::nullopt;
    auto* root = xmlDocGetRootElement(document.get());
    if (!root)
        return std::nullopt;
    return convert(root);
}

std::vector<const Element*> all(const Element& root, const std::string& name)
{
    std::vector<const Element*> found;
    collect(root, name, found);
    return found;
}

std::string escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string document(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body; }

}
