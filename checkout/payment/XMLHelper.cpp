#include "checkout/payment/XMLHelper.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

namespace {

struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}

void XMLHelper::startParse(std::string_view bytes)
{
    m_dict.clear();
    if (bytes.empty() || bytes.size() > INT_MAX)
        return;
    std::unique_ptr<xmlDoc, DocDeleter> doc { xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
        nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING) };
    // A reply with a document type could define its own entities; the merchant API never sends one.
    auto* root = doc && !doc->intSubset ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return;
    for (auto* child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        xmlChar* content = xmlNodeGetContent(child);
        std::string text = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        m_dict[reinterpret_cast<const char*>(child->name)] = std::move(text);
    }
}
