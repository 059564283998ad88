// Reads any bytes as a user defaults file, whole or damaged, writes what it kept the way the store saves it,
// and checks that the written file reads back whole with every key and every value as it was kept: a value
// changed on the way (a number's kind or digits, a text's bytes, a list's JSON) is a fault.
#include "platform/foundation/UserDefaultsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    auto file = foundation::UserDefaultsFile::read(text);
    if (file.whole && !file.lost.empty())
        std::abort();
    for (auto& key : file.lost)
        if (file.values.contains(key) || file.others.contains(key))
            std::abort();
    for (auto& [key, value] : file.values)
        if (file.others.contains(key))
            std::abort();

    auto again = foundation::UserDefaultsFile::read(file.text());
    if (!again.whole || !again.lost.empty())
        std::abort();
    // What was read is UTF-8 already, so the writer replaces nothing and no two keys can merge.
    if (again.values != file.values || again.others != file.others)
        std::abort();
    return 0;
}
