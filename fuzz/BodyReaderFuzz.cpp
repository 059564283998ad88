// Reads any bytes as a request body sent to the stand-in operator, as XML fields and as JSON, the way every
// handler reads what it is sent.
#include "server/BodyReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

size_t depthOf(const nlohmann::json& value)
{
    size_t deepest { 0 };
    if (value.is_structured()) {
        for (auto& member : value)
            deepest = std::max(deepest, depthOf(member));
        ++deepest;
    }
    return deepest;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    namespace reader = operatorstub::BodyReader;

    // A text that declares a document type is never parsed; reading the same bytes again gives the same fields.
    auto fields = reader::xmlFields(text);
    if (fields && reader::declaresDocumentType(text))
        std::abort();
    if (fields != reader::xmlFields(text))
        std::abort();
    // What the reader reads passes the check the server makes before any handler runs.
    if (fields && !reader::withinBounds(text))
        std::abort();

    // A value read is within the nesting bound, and its own text reads back as the same value.
    auto json = reader::json(text);
    if (!json.is_discarded()) {
        if (depthOf(json) > reader::maxNesting)
            std::abort();
        if (reader::json(json.dump()) != json)
            std::abort();
        if (!reader::withinBounds(text))
            std::abort();
    }
    return 0;
}
