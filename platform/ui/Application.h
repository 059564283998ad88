#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Window;

// The kinds of alert a user lets the app show, numbered as on the platform.
enum UserNotificationType : unsigned {
    UserNotificationTypeNone = 0,
    UserNotificationTypeBadge = 1,
    UserNotificationTypeSound = 2,
    UserNotificationTypeAlert = 4
};

struct UserNotificationSettings {
    unsigned types { UserNotificationTypeNone };
    std::vector<std::string> categories; // category identifiers
    bool operator==(const UserNotificationSettings&) const = default;
};

// The running app as the phone sees it: which URLs it asked other apps to open, its icon badge and its
// push registration. The answers come from settings and tests, as there is no other app to hand over to.
class Application {
public:
    static Application& shared();

    Window* keyWindow() const;

    // Hands a URL to the app that owns its scheme. Every request is recorded in openedURLs(); the answer
    // is whether some app could take it.
    bool openURL(const std::string& url);
    // By scheme: "http" and "https" open in the browser; others when listed in the "can_open_schemes"
    // setting (comma separated, e.g. "weixin,tel") or set by setCanOpenScheme.
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    void setCanOpenScheme(const std::string& scheme, bool canOpen);

    int applicationIconBadgeNumber() const { return m_badgeNumber; }
    void setApplicationIconBadgeNumber(int number) { m_badgeNumber = number < 0 ? 0 : number; }

    void registerForRemoteNotifications() { m_registeredForRemoteNotifications = true; }
    bool isRegisteredForRemoteNotifications() const { return m_registeredForRemoteNotifications; }
    void registerUserNotificationSettings(const UserNotificationSettings& settings)
    {
        m_notificationSettings = settings;
    }
    std::optional<UserNotificationSettings> currentUserNotificationSettings() const { return m_notificationSettings; }

    // Forgets everything above; for tests.
    void reset();

private:
    Application() = default;

    std::vector<std::string> m_openedURLs;
    std::map<std::string, bool> m_schemeOverrides;
    int m_badgeNumber { 0 };
    bool m_registeredForRemoteNotifications { false };
    std::optional<UserNotificationSettings> m_notificationSettings;
};

}
