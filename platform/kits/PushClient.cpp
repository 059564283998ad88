/*
 * Records each request the app makes of the push client in m_calls and keeps the last values set,
 * so tests can check them. Answers to the app, the alias response and delivered push messages, are
 * posted to the main run loop carrying m_generation; reset bumps it, so anything queued before a
 * reset is dropped. Each shared instance lives for the whole program, which is what lets the
 * posted tasks capture this.
 */
#include "platform/kits/PushClient.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace kits {

namespace {

    // The text under which a flag is recorded among a call's arguments.
    const char* flag(bool value) { return value ? "true" : "false"; }

}

PushClient& PushClient::shared()
{
    static PushClient client;
    return client;
}

void PushClient::setLogEnabled(bool enabled)
{
    m_logEnabled = enabled;
    m_calls.push_back({ "setLogEnabled", { flag(enabled) } });
}

void PushClient::start(const std::string& appKey, const foundation::ValueMap& launchOptions)
{
    m_started = true;
    m_appKey = appKey;
    m_launchOptions = launchOptions;
    m_calls.push_back({ "start", { appKey } });
}

void PushClient::setAlias(const std::string& alias, const std::optional<std::string>& type, AliasResponse response)
{
    m_alias = alias;
    m_aliasType = type;
    // An absent type is recorded as "(none)".
    m_calls.push_back({ "setAlias", { alias, type.value_or("(none)") } });
    if (!response)
        return;
    // The outcome is settled now: a start after setAlias but before the response runs still
    // answers false.
    bool succeeded = m_started && !alias.empty();
    foundation::RunLoop::main().post([this, generation = m_generation, response = std::move(response), succeeded] {
        if (generation == m_generation)
            response(succeeded);
    });
}

void PushClient::registerForRemoteNotificationTypes(unsigned types)
{
    m_types = types;
    // A plain registration clears the categories of an earlier registerNotificationSettings.
    m_categories.clear();
    m_calls.push_back({ "registerForRemoteNotificationTypes", { std::to_string(types) } });
}

void PushClient::registerNotificationSettings(unsigned types, const std::vector<NotificationCategory>& categories)
{
    m_types = types;
    m_categories = categories;
    // Recorded as the types in decimal and then each category's identifier: types 7 with category
    // "reply" give {"7", "reply"}.
    std::vector<std::string> arguments { std::to_string(types) };
    for (auto& category : categories)
        arguments.push_back(category.identifier);
    m_calls.push_back({ "registerNotificationSettings", std::move(arguments) });
}

void PushClient::registerDeviceToken(const std::string& token)
{
    m_deviceToken = token;
    m_calls.push_back({ "registerDeviceToken", { token } });
}

void PushClient::setAutoAlert(bool autoAlert)
{
    m_autoAlert = autoAlert;
    m_calls.push_back({ "setAutoAlert", { flag(autoAlert) } });
}

void PushClient::setBadgeClear(bool clear)
{
    m_badgeClear = clear;
    m_calls.push_back({ "setBadgeClear", { flag(clear) } });
}

void PushClient::didReceiveRemoteNotification(const foundation::ValueMap& payload)
{
    m_received.push_back(payload);
    m_calls.push_back({ "didReceiveRemoteNotification", {} });
}

void PushClient::deliverRemoteNotification(const foundation::ValueMap& payload)
{
    // The handler is looked up when the task runs, so one set after this call but before the run
    // loop turns still gets the payload.
    foundation::RunLoop::main().post([this, generation = m_generation, payload] {
        if (generation != m_generation)
            return;
        if (!m_handler) {
            foundation::Log::debug("PushClient: a push message arrived with no handler set");
            return;
        }
        // A copy runs, so the handler may replace itself while running.
        auto handler = m_handler;
        handler(payload);
    });
}

void PushClient::reset()
{
    // A fresh client would start over at generation 0, so the bumped value is restored afterwards
    // to keep tasks queued before the reset from matching.
    auto generation = m_generation + 1;
    *this = PushClient();
    m_generation = generation;
}

}
