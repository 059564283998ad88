// Reads any bytes as the fields of a request the demo operator's store kept (server/OperatorStore.h), packed or as
// an older store's JSON list: what it reads packs and reads back the same, and reads the same into fields that held
// others before.
#include "server/OperatorStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using operatorstub::OperatorStore;
    std::string_view kept(reinterpret_cast<const char*>(data), size);
    operatorstub::Fields fields;
    OperatorStore::readFields(kept, fields);

    operatorstub::Fields again { { "earlier", std::string(100, 'e') }, { "a", "b" }, { "c", "d" } };
    OperatorStore::readFields(OperatorStore::packFields(fields), again);
    if (again != fields)
        std::abort();
    operatorstub::Fields reused { { "x", "y" } };
    OperatorStore::readFields(kept, reused);
    if (reused != fields)
        std::abort();
    return 0;
}
