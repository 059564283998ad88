// Reads any bytes as the home tab's replies: the estate notices with their shown titles, the service chat
// messages, the repair service types and the questionnaire list.
#include "ReplyRecords.h"
#include "home/service/ChartMessage.h"
#include "home/butler/MessageModel.h"
#include "home/questionnaires/QuestionnaireSurvey.h"
#include "home/repairs/RepairCategories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reply(reinterpret_cast<const char*>(data), size);
    for (auto& record : fuzz::recordsOf(reply, "msgPush")) {
        MessageModel notice(record);
        fuzz::expectField(record, "titlel", notice.titlelString);
        auto title = notice.titlelString.value_or("");
        auto cut = notice.cutTitle();
        if (cut.size() > title.size() || title.compare(title.size() - cut.size(), cut.size(), cut) != 0)
            std::abort();
        if (foundation::isValidUtf8(title) && !foundation::isValidUtf8(cut))
            std::abort();
    }
    for (auto& record : fuzz::recordsOf(reply, "message")) {
        ChartMessage message;
        message.setDict(record);
        fuzz::expectField(record, "content", record.count("content") ? std::optional(message.content) : std::nullopt);
        // A type that is not a whole number reads as a message of the service.
        auto type = record.find("type");
        if ((type == record.end() || type->second.empty()) && message.messageType != ChartMessage::FromService)
            std::abort();
        // One sign at most: a sign followed by anything but a digit is no number.
        if (type != record.end()) {
            auto at = type->second.find_first_not_of(" \t\n");
            bool sign = at != std::string::npos && (type->second[at] == '+' || type->second[at] == '-');
            if (sign
                && (at + 1 == type->second.size() || !std::isdigit(static_cast<unsigned char>(type->second[at + 1])))
                && message.messageType != ChartMessage::FromService)
                std::abort();
        }
    }
    auto types = fuzz::recordsOf(reply, "serviceType");
    auto categories = RepairCategories::fromRecords(types);
    if (categories.categoryData.size() != types.size()
        || categories.childCategory.size() != categories.parentCategory.size())
        std::abort();
    for (auto& record : fuzz::recordsOf(reply, "questionnaire")) {
        auto survey = BaseModel::fromDictionary<QuestionnaireSurvey>(record);
        fuzz::expectField(record, "mpqid", survey->mpqid);
        fuzz::expectField(record, "title", survey->title);
    }
    return 0;
}
