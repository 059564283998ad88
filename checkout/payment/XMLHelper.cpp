#include "checkout/payment/XMLHelper.h"

#include "app/XmlLibrary.h"

void XMLHelper::startParse(std::string_view bytes)
{
    m_dict.clear();
    const auto* xml = bytes.empty() ? nullptr : XmlLibrary::load();
    if (!xml)
        return;
    auto doc = xml->read(bytes, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // A reply with a document type could define its own entities; the merchant API never sends one.
    auto* root = doc && !doc->intSubset ? xml->DocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return;
    for (auto* child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        xmlChar* content = xml->NodeGetContent(child);
        std::string text = content ? reinterpret_cast<const char*>(content) : "";
        xml->Free(content);
        m_dict[reinterpret_cast<const char*>(child->name)] = std::move(text);
    }
}
