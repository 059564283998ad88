// Reads any bytes as an app server reply, in the list form and in the string form.
#include "app/XmlReader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextBounds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The element paths the screens ask for: one name at any depth, a name inside another, and a path with an
// empty step, which must give no records without reading the reply.
const char* const kParentNodes[] = { "list", "goods", "serviceType", "projectList/projectBeansByDistance",
    "list/buildingLocation", "a//b" };

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<std::string> reply { std::string(reinterpret_cast<const char*>(data), size) };
    auto text = XmlReader::getStringFromXML(reply);
    // A reply nested past the bound is not read as a document at all.
    bool tooDeep = !foundation::TextBounds::xmlWithinNesting(*reply);
    if (tooDeep && text)
        std::abort();
    for (auto* node : kParentNodes) {
        auto records = XmlReader::getArrayFromXML(reply, node);
        // Most replies are read without the document tree; the tree must give the same records.
        if (records != XmlReader::getArrayFromXMLTree(reply, node))
            std::abort();
        // Both forms read the same document: a reply that is not XML has no records either.
        if ((!text || tooDeep) && !records.empty())
            std::abort();
        // The form that tells no document from no records reads the same records, and a document exactly when
        // the string form does (a path with an empty step reads no reply).
        auto read = XmlReader::readArrayFromXML(reply, node);
        if (read && *read != records)
            std::abort();
        if (std::string_view(node).find("//") == std::string_view::npos && read.has_value() != text.has_value())
            std::abort();
        for (auto& record : records) {
            for (auto& [name, value] : record) {
                if (name.empty())
                    std::abort();
            }
        }
    }
    return 0;
}
