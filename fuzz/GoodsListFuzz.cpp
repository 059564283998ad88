// Reads any bytes as the "GoodsList" text of a mall floor: a JSON array of goods objects, or the older
// text cut at "}," when it is not JSON.
#include "mall/GoodWaresList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    GoodWaresList floor;
    floor.initWithDictionary({ { "gcName", "f" }, { "GoodsList", text } });
    // Every goods came from one object of the text, so there cannot be more of them than opening braces.
    size_t braces = 0;
    for (char c : text)
        braces += c == '{';
    if (floor.goodsList.size() > braces)
        std::abort();
    return 0;
}
