// Reads any bytes as a push message's payload, a JSON object as the push service delivers it, and hands it
// to the app delegate as a message that arrives while the app is not in front.
#include "app/AppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/kits/PushClient.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::shared_ptr<AppDelegate> g_delegate;

// The payload's plain values; nested objects and arrays are not property-list values and are left out.
foundation::ValueMap payloadOf(const nlohmann::json& json)
{
    foundation::ValueMap payload;
    for (auto& [key, value] : json.items()) {
        if (value.is_string())
            payload[key] = value.get<std::string>();
        else if (value.is_boolean())
            payload[key] = value.get<bool>();
        else if (value.is_number_integer() && !value.is_number_unsigned())
            payload[key] = value.get<int64_t>();
        else if (value.is_number())
            payload[key] = value.get<double>();
    }
    return payload;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    g_delegate = std::make_shared<AppDelegate>();
    std::atexit([] { g_delegate.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!json.is_object())
        return 0;
    auto payload = payloadOf(json);
    // The loose readers take any value a payload may carry.
    for (auto& [key, value] : payload) {
        (void)foundation::valueAsString(value);
        (void)foundation::valueAsInteger(value);
        (void)foundation::valueAsDouble(value);
        (void)foundation::valueAsBool(value);
    }
    kits::PushClient::shared().reset();
    g_delegate->didReceiveRemoteNotification(payload);
    // The notice to open is the message's id as text, absent when the message has none.
    auto id = payload.find("push_chat_msgid");
    auto& kept = g_delegate->messageMsgidStr();
    if ((id == payload.end()) != !kept || (kept && *kept != foundation::valueAsString(id->second)))
        std::abort();
    if (kits::PushClient::shared().receivedPayloads().size() != 1)
        std::abort();
    return 0;
}
