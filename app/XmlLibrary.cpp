#include "app/XmlLibrary.h"

#include "platform/foundation/DynamicLibrary.h"
#include "platform/foundation/Log.h"

#include <limits>
#include <string>

namespace {

bool fillXmlLibrary(XmlLibrary& xml, std::string& error)
{
#if defined(BRELLISK_LINKED_LIBRARIES)
    // Sanitizer builds link libxml2 at start, as they do libcurl (see CurlLibrary.cpp).
#    define BRELLISK_XML_LINK(name) xml.name = &::xml##name;
    BRELLISK_XML_FUNCTIONS(BRELLISK_XML_LINK)
#    undef BRELLISK_XML_LINK
    xml.Free = xmlFree;
    (void)error;
#else
    auto library = foundation::DynamicLibrary::open("libxml2", { "libxml2.so.2", "libxml2.so" }, error);
    if (!library)
        return false;
#    define BRELLISK_XML_BIND(name)                                                                                    \
        if (!library->bind(xml.name, "xml" #name, error))                                                              \
            return false;
    BRELLISK_XML_FUNCTIONS(BRELLISK_XML_BIND)
#    undef BRELLISK_XML_BIND
    // xmlFree is a variable that holds the function.
    const xmlFreeFunc* variable { nullptr };
    if (!library->bind(variable, "xmlFree", error))
        return false;
    xml.Free = *variable;
#endif
    return true;
}

bool fillXmlLibraryOrLog(XmlLibrary& xml, std::string& error)
{
    if (fillXmlLibrary(xml, error))
        return true;
    foundation::Log::error("XML can be neither read nor written: " + error);
    return false;
}

}

const XmlLibrary* XmlLibrary::load()
{
    std::string error;
    return foundation::loadOnce<XmlLibrary>(fillXmlLibraryOrLog, error);
}

XmlLibrary::Doc XmlLibrary::read(std::string_view text, const char* encoding, int options) const
{
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return Doc(nullptr, DocFree { this });
    Doc doc(ReadMemory(text.data(), static_cast<int>(text.size()), nullptr, encoding, options), DocFree { this });
    // No reply or page the app reads declares a document type, and one that does could define its own entities:
    // such a document is not read.
    if (doc && (doc->intSubset || doc->extSubset))
        return Doc(nullptr, DocFree { this });
    return doc;
}
