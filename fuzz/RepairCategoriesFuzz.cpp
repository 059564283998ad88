// Reads any bytes as the service-type reply of the repair category picker and sorts it into its two lists.
#include "app/RequestRoad.h"
#include "home/repairs/RepairCategories.h"
#include "platform/foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<std::string> reply { std::string(reinterpret_cast<const char*>(data), size) };
    auto records = RequestRoad::getArrayFromXML(reply, "serviceType");
    auto categories = RepairCategories::fromRecords(records);
    if (categories.categoryData.size() != records.size())
        std::abort();
    if (categories.childCategory.size() != categories.parentCategory.size())
        std::abort();
    for (size_t row = 0; row < categories.parentCategory.size(); ++row) {
        auto& parent = categories.parentCategory[row];
        if (!parent->parentId || !parent->parentId->empty())
            std::abort();
        // Every sub-type names its parent, and none is a top-level type itself.
        for (auto& child : categories.childrenOf(static_cast<int64_t>(row))) {
            if (!child->parentId || child->parentId->empty() || child->parentId != parent->serviceId)
                std::abort();
        }
    }
    // Rows that do not exist give nothing.
    if (!categories.childrenOf(-1).empty() || !categories.childrenOf(static_cast<int64_t>(records.size()) + 1).empty())
        std::abort();
    return 0;
}
