// Reads any bytes as a notice page of the app server: the notices and the titles the ticker and the list
// show without their type prefix.
#include "home/butler/NoticeFetcher.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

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
    std::string text(reinterpret_cast<const char*>(data), size);
    auto notices = NoticeFetcher::parse(text);
    if (!notices)
        return 0;
    if (text.find('<') == std::string::npos)
        std::abort();
    for (auto& notice : *notices) {
        auto title = notice.titlelString.value_or("");
        auto cut = notice.cutTitle();
        // The shown title is the end of the title, cut between characters.
        if (cut.size() > title.size() || title.compare(title.size() - cut.size(), cut.size(), cut) != 0)
            std::abort();
        if (foundation::isValidUtf8(title) && !foundation::isValidUtf8(cut))
            std::abort();
    }
    return 0;
}
