/*
 * Reads a sortProjectList reply through the loaded XML library into a QCPProjectListReply. parse()
 * turns the text into a document, then finds the groups, the isLocation flag and the nearby
 * projects by element name anywhere below the document node. firstChild and children look only at
 * direct children, descendants walks the whole subtree, and textOf gathers all the text beneath an
 * element.
 */
#include "account/pickers/QCPProjectListReply.h"

#include "app/XmlLibrary.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The request road's parse options: entities stay unexpanded, no DTD is loaded, nothing is fetched.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

bool hasName(const xmlNode* node, const char* name)
{
    // Only elements without a namespace match, so a prefixed element with the same local name is
    // skipped.
    return node->type == XML_ELEMENT_NODE && !node->ns
        && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

void appendText(const xmlNode* node, std::string& out)
{
    // The text and CDATA of nested elements are joined in document order: <a>x<b>y</b>z</a> gives
    // "xyz".
    for (auto* child = node->children; child; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            out += reinterpret_cast<const char*>(child->content);
        else if (child->type == XML_ELEMENT_NODE)
            appendText(child, out);
    }
}

std::string textOf(const xmlNode* node)
{
    std::string text;
    appendText(node, text);
    return text;
}

const xmlNode* firstChild(const xmlNode* node, const char* name)
{
    for (auto* child = node->children; child; child = child->next) {
        if (hasName(child, name))
            return child;
    }
    return nullptr;
}

std::vector<const xmlNode*> children(const xmlNode* node, const char* name)
{
    std::vector<const xmlNode*> found;
    for (auto* child = node->children; child; child = child->next) {
        if (hasName(child, name))
            found.push_back(child);
    }
    return found;
}

// Every element of the name below the node, in document order (the XPath "//name" from the node).
void descendants(const xmlNode* node, const char* name, std::vector<const xmlNode*>& found)
{
    for (auto* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (hasName(child, name))
            found.push_back(child);
        descendants(child, name, found);
    }
}

std::vector<const xmlNode*> descendants(const xmlNode* node, const char* name)
{
    std::vector<const xmlNode*> found;
    descendants(node, name, found);
    return found;
}

Record recordOf(const xmlNode* element)
{
    Record record;
    for (auto* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            record.emplace(reinterpret_cast<const char*>(child->name), textOf(child));
    }
    return record;
}

}

QCPProjectListReply QCPProjectListReply::parse(const std::optional<std::string>& text)
{
    QCPProjectListReply reply;
    // Absent or empty text, or an XML library that cannot be loaded, gives an empty reply with
    // isDocument false.
    const auto* xml = text && !text->empty() ? XmlLibrary::load() : nullptr;
    if (!xml)
        return reply;
    auto doc = xml->read(*text, "UTF-8", kParseOptions);
    if (!doc) {
        foundation::Log::warning(
            "project list of " + std::to_string(text->size()) + " bytes is not XML; read as no projects");
        return reply;
    }
    reply.isDocument = true;
    // The search starts at the document node itself, so the root element can match as well.
    auto* root = reinterpret_cast<const xmlNode*>(doc.get());

    // A groupByCityName nested inside another one is found too, right after its parent.
    for (auto* element : descendants(root, "groupByCityName")) {
        Group group;
        if (auto* name = firstChild(element, "cityName"))
            group.cityName = textOf(name);
        if (auto* projects = firstChild(element, "sameCityNameProjects")) {
            group.projects.emplace();
            // Projects are looked for at any depth inside the sameCityNameProjects element, not
            // only among its direct children.
            for (auto* project : descendants(projects, "sameCityNameProject"))
                group.projects->push_back(recordOf(project));
        }
        reply.groups.push_back(std::move(group));
    }

    auto located = descendants(root, "isLocation");
    if (!located.empty())
        reply.isLocation = textOf(located.front());

    for (auto* element : descendants(root, "projectBeansByDistance")) {
        auto distances = children(element, "distance");
        auto ids = children(element, "projectId");
        auto names = children(element, "projectName");
        // Example: three distance, two projectId and three projectName children give two records,
        // built from the first two of each.
        size_t count = std::min({ distances.size(), ids.size(), names.size() });
        for (size_t i = 0; i < count; ++i) {
            reply.nearby.push_back(Record {
                { "distance", textOf(distances[i]) },
                { "projectId", textOf(ids[i]) },
                { "projectName", textOf(names[i]) },
            });
        }
    }
    return reply;
}
