// Reads any bytes as the WeChat Pay merchant API's reply to a unified order and checks its signature.
#include "checkout/payment/XMLHelper.h"
#include "checkout/payment/payRequsestHandler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLHelper reader;
    reader.startParse(std::string_view(reinterpret_cast<const char*>(data), size));
    auto dict = reader.getDict();
    // The debug log names the key's place, never its value: signing under another key logs the same text.
    // A reply may carry any text, the key's included, so the log is compared rather than searched.
    payRequsestHandler handler;
    handler.setKey("k0k1k2k3k4k5k6k7k8k9kakbkckdkekf");
    auto sign = handler.createMd5Sign(dict);
    if (sign.size() != 32)
        std::abort();
    payRequsestHandler other;
    other.setKey("K0K1K2K3K4K5K6K7K8K9KAKBKCKDKEKF");
    other.createMd5Sign(dict);
    if (handler.getDebugifo() != other.getDebugifo())
        std::abort();
    // Reading the same bytes again gives the same entries.
    XMLHelper again;
    again.startParse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (again.getDict() != dict)
        std::abort();
    return 0;
}
