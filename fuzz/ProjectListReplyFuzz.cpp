// Reads any bytes as the project picker's "sortProjectList" reply: the city groups with their projects,
// the location flag and the nearby projects.
#include "account/pickers/QCPProjectListReply.h"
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
    std::string text(reinterpret_cast<const char*>(data), size);
    auto reply = QCPProjectListReply::parse(text);
    // Text that is not XML reads as an empty reply; an absent body too.
    if (text.find('<') == std::string::npos && (!reply.groups.empty() || reply.isLocation || !reply.nearby.empty()))
        std::abort();
    auto none = QCPProjectListReply::parse(std::nullopt);
    if (!none.groups.empty() || none.isLocation || !none.nearby.empty())
        std::abort();
    // A nearby project is one distance, id and name taken together.
    for (auto& project : reply.nearby) {
        if (!project.count("distance") || !project.count("projectId") || !project.count("projectName"))
            std::abort();
    }
    return 0;
}
