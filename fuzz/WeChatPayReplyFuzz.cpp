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
    payRequsestHandler handler;
    handler.setKey("k0k1k2k3k4k5k6k7k8k9kakbkckdkekf");
    auto sign = handler.createMd5Sign(dict);
    if (sign.size() != 32)
        std::abort();
    // The debug log names the key's place, never its value.
    if (handler.getDebugifo().find("k0k1k2k3k4k5k6k7k8k9kakbkckdkekf") != std::string::npos)
        std::abort();
    // Reading the same bytes again gives the same entries.
    XMLHelper again;
    again.startParse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (again.getDict() != dict)
        std::abort();
    return 0;
}
