// Reads any bytes as the visitor replies: the reasons of visit of the app server, and the visitor entries
// of the door-key service one by one with the time texts their rows show.
#include "ReplyRecords.h"
#include "access/visitors/VisitReasonModel.h"
#include "access/visitors/visitorsModel.h"
#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void checkTimeText(int64_t milliseconds)
{
    // Empty, or "yyyy-MM-dd HH:mm:ss" with a longer year.
    auto text = visitorsModel::timeText(milliseconds);
    if (!text.empty() && (text.size() < 19 || text[text.size() - 3] != ':' || text[text.size() - 9] != ' '))
        std::abort();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reply(reinterpret_cast<const char*>(data), size);
    for (auto& record : fuzz::recordsOf(reply, "visitReason")) {
        auto reason = BaseModel::fromDictionary<VisitReasonModel>(record);
        fuzz::expectField(
            record, "reasonId", record.count("reasonId") ? std::optional(reason->reasonId) : std::nullopt);
        fuzz::expectField(
            record, "reasonName", record.count("reasonName") ? std::optional(reason->reasonName) : std::nullopt);
    }

    auto json = nlohmann::json::parse(reply, nullptr, false);
    if (json.is_discarded())
        return 0;
    auto visitor = visitorsModel::fromJson(json);
    checkTimeText(visitor.startTime);
    checkTimeText(visitor.endTime);
    (void)visitor.isValidAt(visitor.startTime);
    if (json.is_array()) {
        for (auto& element : json) {
            auto each = visitorsModel::fromJson(element);
            checkTimeText(each.startTime);
            checkTimeText(each.endTime);
        }
    }
    return 0;
}
