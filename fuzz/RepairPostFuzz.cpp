// Reads any bytes as the replies of the resident's repair posts: the list, a post's detail and its handling
// steps; and as a creation time the list shortens.
#include "app/OrderTrackModel.h"
#include "app/RequestRoad.h"
#include "home/repairs/MyPostRepair.h"
#include "home/repairs/OrderPostRepair.h"
#include "platform/foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

size_t characters(const std::string& text)
{
    size_t count = 0;
    for (unsigned char byte : text)
        count += isContinuation(byte) ? 0 : 1;
    return count;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);

    // The shortened time is the text less three characters (lead bytes), cut at the start of a character.
    auto shown = MyPostRepair::shownDate(input);
    if (input.compare(0, shown.size(), shown) != 0)
        std::abort();
    auto lead = characters(input);
    if (!input.empty() && !isContinuation(static_cast<unsigned char>(input[0]))) {
        if (characters(shown) != (lead > 3 ? lead - 3 : 0))
            std::abort();
        if (shown.size() < input.size() && isContinuation(static_cast<unsigned char>(input[shown.size()])))
            std::abort();
    }

    std::optional<std::string> reply { input };
    for (auto& record : RequestRoad::getArrayFromXML(reply, "crmOrder")) {
        MyPostRepair post;
        post.initWithDictionary(record);
        MyPostRepair::shownDate(post.createDate.value_or(""));
        OrderPostRepair detail;
        detail.initWithDictionary(record);
        for (auto& path : detail.photoPaths()) {
            if (path.empty() || path.find(',') != std::string::npos)
                std::abort();
        }
    }
    for (auto& record : RequestRoad::getArrayFromXML(reply, "result")) {
        OrderTrackModel step;
        step.initWithDictionary(record);
        if (record.contains("submitDate") && step.submitDate != record.at("submitDate"))
            std::abort();
    }
    return 0;
}
