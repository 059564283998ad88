// Reads any bytes as a reply of the marketing service to the first-login coupon: its "code" and "subCode".
#include "home/tab/CashCouponReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    auto reply = CashCouponReply::parse(text);
    if (text.find('{') == std::string::npos && (reply.code || reply.subCode))
        std::abort();
    // A number's text is a whole number or the number as JSON writes it, never empty.
    for (auto* value : { &reply.code, &reply.subCode }) {
        if (*value && (*value)->empty() && text.find("\"\"") == std::string::npos)
            std::abort();
    }
    if (!reply.code && reply.is("0", "0"))
        std::abort();
    return 0;
}
