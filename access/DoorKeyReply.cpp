/*
 * Turns a door-key reply text into a DoorKeyReply. It reads the code, then body.authStatus, then
 * the keys of every project. At the first level that is missing or of the wrong type, it returns
 * what it has read so far.
 */
#include "access/DoorKeyReply.h"
#include "platform/foundation/JsonText.h"

#include <nlohmann/json.hpp>

DoorKeyReply DoorKeyReply::parse(const std::string& text)
{
    DoorKeyReply reply;
    auto json = foundation::parseBoundedJson(text);
    // Anything other than a JSON object yields a reply with no code and no keys.
    if (!json.is_object())
        return reply;
    if (auto code = json.find("code"); code != json.end() && code->is_string())
        reply.code = code->get<std::string>();
    auto body = json.find("body");
    if (body == json.end() || !body->is_object())
        return reply;
    if (auto status = body->find("authStatus"); status != body->end() && status->is_string())
        reply.authStatus = status->get<std::string>();
    auto projects = body->find("projects");
    if (projects == body->end() || !projects->is_array())
        return reply;
    for (auto& project : *projects) {
        if (!project.is_object())
            continue;
        auto keys = project.find("keys");
        if (keys == project.end() || !keys->is_array())
            continue;
        for (auto& entry : *keys) {
            if (!entry.is_object())
                continue;
            if (auto key = entry.find("key"); key != entry.end() && key->is_string())
                reply.keys.push_back(key->get<std::string>());
        }
    }
    return reply;
}
