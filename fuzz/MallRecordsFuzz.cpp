// Reads any bytes as the goods category reply, sorted into the two columns of the category page.
#include "ReplyRecords.h"
#include "mall/GoodsCategoryTree.h"
#include "platform/foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reply(reinterpret_cast<const char*>(data), size);
    auto records = fuzz::recordsOf(reply, "goodsCategory");
    auto tree = GoodsCategoryTree::fromRecords(records);
    if (tree.all.size() != records.size() || tree.children.size() != tree.parents.size())
        std::abort();
    for (size_t i = 0; i < records.size(); ++i) {
        fuzz::expectField(records[i], "gcId", tree.all[i].categoryId);
        fuzz::expectField(records[i], "gcName", tree.all[i].categoryName);
        fuzz::expectField(records[i], "parentId", tree.all[i].parentId);
    }
    // Each column row of children belongs to the top-level category of the same row.
    for (size_t row = 0; row < tree.parents.size(); ++row) {
        if (tree.parents[row].categoryFlag != "0")
            std::abort();
        for (auto& child : tree.children[row]) {
            if (!child.parentId || child.parentId != tree.parents[row].categoryId)
                std::abort();
        }
    }
    return 0;
}
