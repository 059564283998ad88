#include "app/XmlReader.h"

#include "platform/foundation/Log.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <vector>

namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// No entity substitution, no DTD loading, no network; whitespace-only text nodes are dropped, so a
// pretty-printed reply reads the same as a compact one.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

Doc parse(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return nullptr;
    return Doc(xmlReadMemory(text->data(), static_cast<int>(text->size()), nullptr, "UTF-8", kParseOptions));
}

bool hasName(const xmlNode* node, const std::string& name)
{
    return node->type == XML_ELEMENT_NODE && !node->ns && name == reinterpret_cast<const char*>(node->name);
}

void appendText(const xmlNode* node, std::string& out)
{
    for (auto* child = node->children; child; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (child->content)
                out += reinterpret_cast<const char*>(child->content);
            break;
        case XML_ELEMENT_NODE:
            appendText(child, out);
            break;
        default:
            // Entity references stay unexpanded: a reply cannot make us substitute its own entities.
            break;
        }
    }
}

std::string textOf(const xmlNode* node)
{
    // The common case, one text child, needs no concatenation.
    auto* only = node->children;
    if (only && !only->next && only->type == XML_TEXT_NODE)
        return only->content ? reinterpret_cast<const char*>(only->content) : "";
    std::string text;
    appendText(node, text);
    return text;
}

Record recordOf(const xmlNode* element)
{
    Record record;
    for (auto* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // emplace keeps the first value of a name, as the first matching child wins.
        std::string name = reinterpret_cast<const char*>(child->name);
        if (record.find(name) == record.end())
            record.emplace(std::move(name), textOf(child));
    }
    return record;
}

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
        auto slash = path.find('/', start);
        names.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return names;
}

// Does the chain of ancestors above `element` carry the names before the last one, nearest first?
bool ancestorsMatch(const xmlNode* element, const std::vector<std::string>& names)
{
    const xmlNode* node = element;
    for (size_t i = names.size() - 1; i > 0; --i) {
        node = node->parent;
        if (!node || !hasName(node, names[i - 1]))
            return false;
    }
    return true;
}

void collect(const xmlNode* node, const std::vector<std::string>& names, RecordList& out)
{
    for (auto* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (hasName(child, names.back()) && ancestorsMatch(child, names))
            out.push_back(recordOf(child));
        collect(child, names, out);
    }
}

}

namespace XmlReader {

RecordList getArrayFromXML(const std::optional<std::string>& text, const std::string& parentNode)
{
    RecordList records;
    auto names = splitPath(parentNode);
    for (auto& name : names) {
        if (name.empty())
            return records;
    }
    auto doc = parse(text);
    if (!doc) {
        if (text && !text->empty())
            foundation::Log::warning("reply of " + std::to_string(text->size()) + " bytes is not XML; read as no records");
        return records;
    }
    collect(reinterpret_cast<xmlNode*>(doc.get()), names, records);
    return records;
}

std::optional<std::string> getStringFromXML(const std::optional<std::string>& text)
{
    // Replies can carry passwords and codes, so only their size goes to the log.
    foundation::Log::debug("string reply of " + std::to_string(text ? text->size() : 0) + " bytes");
    auto doc = parse(text);
    auto* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) {
        foundation::Log::warning("string reply is not XML; read as no text");
        return std::nullopt;
    }
    std::string result;
    appendText(root, result);
    return result;
}

}
