// Reads any bytes as the door-key service's visitor replies: the pass reply and the visitor list with its
// passes and their time texts.
#include "access/visitors/VisitorPassReply.h"
#include "access/visitors/VisityList.h"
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
    std::string input(reinterpret_cast<const char*>(data), size);

    auto pass = VisitorPassReply::parse(input);
    // A success and a refusal exclude each other.
    if (pass.isSuccess() && pass.isRefused())
        std::abort();

    auto list = VisityList::parse(input);
    if (!list.code && list.isSuccess())
        std::abort();
    for (auto& visitor : list.visitors) {
        // A time text is empty or has the form "yyyy-MM-dd HH:mm:ss".
        for (auto& text : { visitor.startTimeText(), visitor.endTimeText() }) {
            if (!text.empty() && text.size() < 19)
                std::abort();
        }
    }
    return 0;
}
