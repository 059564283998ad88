#pragma once

#include "platform/foundation/Value.h"
#include "platform/kits/NotificationCategory.h"
#include "platform/kits/RecordedCall.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kits {

// The push service's client library. It records what the app asks of it; push messages come from tests
// and the demo through deliverRemoteNotification, and reach the app through its notification handler.
// Used on the main thread only.
class PushClient {
public:
    using NotificationHandler = std::function<void(const foundation::ValueMap& payload)>;
    using AliasResponse = std::function<void(bool succeeded)>;

    static PushClient& shared();

    void setLogEnabled(bool enabled);
    // The launch options as the app received them (the payload's fields for a launch from a push message).
    void start(const std::string& appKey, const foundation::ValueMap& launchOptions = {});
    // Binds the user to the device; the type is absent when the app has none to give. The response, when
    // given, runs on the main run loop: false for an empty alias or before start.
    void setAlias(const std::string& alias, const std::optional<std::string>& type, AliasResponse response = {});
    // The plain notification types (a mask of badge 1, sound 2, alert 4), for systems before 8.0.
    void registerForRemoteNotificationTypes(unsigned types);
    // Notification types with interactive categories, registered together with remote notifications.
    void registerNotificationSettings(unsigned types, const std::vector<NotificationCategory>& categories);
    void registerDeviceToken(const std::string& token);
    // Whether the kit shows its own alert for a message that arrives while the app is active.
    void setAutoAlert(bool autoAlert);
    void setBadgeClear(bool clear);
    // The app hands a received payload to the kit (for its statistics).
    void didReceiveRemoteNotification(const foundation::ValueMap& payload);

    // The app's receiver of push messages (its delegate's remote-notification callback).
    void setNotificationHandler(NotificationHandler handler) { m_handler = std::move(handler); }
    // Tests and the demo: a push message arrives; the handler gets it on the main run loop.
    void deliverRemoteNotification(const foundation::ValueMap& payload);

    bool isStarted() const { return m_started; }
    const std::string& appKey() const { return m_appKey; }
    const foundation::ValueMap& launchOptions() const { return m_launchOptions; }
    const std::optional<std::string>& alias() const { return m_alias; }
    const std::optional<std::string>& aliasType() const { return m_aliasType; }
    unsigned registeredTypes() const { return m_types; }
    const std::vector<NotificationCategory>& categories() const { return m_categories; }
    const std::optional<std::string>& deviceToken() const { return m_deviceToken; }
    bool isLogEnabled() const { return m_logEnabled; }
    bool autoAlert() const { return m_autoAlert; }
    bool badgeClear() const { return m_badgeClear; }
    const std::vector<foundation::ValueMap>& receivedPayloads() const { return m_received; }
    const std::vector<RecordedCall>& calls() const { return m_calls; }

    // Back to the state before start, with no handler; for tests.
    void reset();

private:
    PushClient() = default;

    NotificationHandler m_handler;
    bool m_started { false };
    std::string m_appKey;
    foundation::ValueMap m_launchOptions;
    std::optional<std::string> m_alias;
    std::optional<std::string> m_aliasType;
    unsigned m_types { 0 };
    std::vector<NotificationCategory> m_categories;
    std::optional<std::string> m_deviceToken;
    bool m_logEnabled { false };
    bool m_autoAlert { true };
    bool m_badgeClear { true };
    std::vector<foundation::ValueMap> m_received;
    std::vector<RecordedCall> m_calls;
    // Bumped by reset so that answers queued before it are dropped.
    unsigned m_generation { 0 };
};

}
