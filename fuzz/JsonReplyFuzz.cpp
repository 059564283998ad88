// Reads any bytes as a JSON reply, as the screens do with Common::getArrayFromJson.
#include "app/Common.h"
#include "platform/foundation/TextBounds.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reply(reinterpret_cast<const char*>(data), size);
    auto value = Common::getArrayFromJson(reply);
    if (!value)
        return 0;
    // A reply nested past the bound is no JSON the screens read.
    if (!foundation::TextBounds::jsonWithinNesting(reply))
        std::abort();
    // Callers index the result as a list or a dictionary without checking again.
    if (!value->is_array() && !value->is_object())
        std::abort();
    return 0;
}
