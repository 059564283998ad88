/*
 * Parses the reply text into a VisitorPassReply field by field. A non-object result, a missing
 * field or a non-string field leaves that optional empty instead of failing.
 */
#include "access/visitors/VisitorPassReply.h"
#include "platform/foundation/JsonText.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<std::string> textField(const nlohmann::json& object, const char* name)
{
    auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

}

VisitorPassReply VisitorPassReply::parse(const std::string& text)
{
    VisitorPassReply reply;
    auto json = foundation::parseBoundedJson(text);
    // Here every field stays empty, so the reply counts as neither success nor refusal.
    if (!json.is_object())
        return reply;
    reply.code = textField(json, "code");
    reply.subCode = textField(json, "subCode");
    // key and keyUrl are read only when body is itself an object.
    if (auto body = json.find("body"); body != json.end() && body->is_object()) {
        reply.key = textField(*body, "key");
        reply.keyUrl = textField(*body, "keyUrl");
    }
    return reply;
}
