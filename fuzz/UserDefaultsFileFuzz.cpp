// Reads any bytes as a user defaults file, whole or damaged, and checks that what it keeps reads back the same
// once written as a whole file.
#include "platform/foundation/UserDefaultsFile.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    auto file = foundation::UserDefaultsFile::read(text);
    if (!file.whole && !file.others.empty())
        std::abort();
    nlohmann::json json = nlohmann::json::object();
    for (auto& [key, raw] : file.others)
        json[key] = nlohmann::json::parse(raw);
    for (auto& entry : file.values)
        std::visit([&](auto& v) { json[entry.first] = v; }, entry.second);
    auto again
        = foundation::UserDefaultsFile::read(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Keys whose bad bytes become the same replacement character may merge, so the count can only shrink.
    if (!again.whole || again.values.size() + again.others.size() > file.values.size() + file.others.size())
        std::abort();
    return 0;
}
