#pragma once

#include "platform/ui/Geometry.h"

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

// Which way up the screen is held; the status bar follows it.
enum class InterfaceOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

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

    // Opening this address shows the app's own page in the system settings.
    inline static const std::string openSettingsURLString = "app-settings:";
    // Posted when the status bar's orientation changes (the window turned or was resized).
    inline static const std::string DidChangeStatusBarOrientationNotification
        = "ApplicationDidChangeStatusBarOrientationNotification";

    Window* keyWindow() const;

    // Hands a URL to the app that owns its scheme. Every request is recorded in openedURLs(); the answer
    // is whether some app could take it. A "tel:" address shows the phone's call prompt: the number, with
    // "取消" and "呼叫"; the choice is recorded in placedCalls().
    bool openURL(const std::string& url);
    // By scheme: "http" and "https" open in the browser, "tel" in the phone's dialler, the settings address
    // in the system settings; others when listed in the "can_open_schemes" setting (comma separated, e.g.
    // "weixin,alipay") or set by setCanOpenScheme, which overrides the rest either way.
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    void setCanOpenScheme(const std::string& scheme, bool canOpen);
    // The numbers the user chose to call at the call prompt, oldest first.
    const std::vector<std::string>& placedCalls() const { return m_placedCalls; }

    InterfaceOrientation statusBarOrientation() const { return m_orientation; }
    // Turns the status bar (and the screen) to the orientation and posts the notice when it changed.
    void setStatusBarOrientation(InterfaceOrientation orientation);
    // The window's new size decides between portrait and landscape (wider than high); a host window calls
    // this when it is resized.
    void windowDidResize(Size size);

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

    void showCallPrompt(const std::string& number);

    std::vector<std::string> m_openedURLs;
    std::vector<std::string> m_placedCalls;
    std::map<std::string, bool> m_schemeOverrides;
    int m_badgeNumber { 0 };
    bool m_registeredForRemoteNotifications { false };
    std::optional<UserNotificationSettings> m_notificationSettings;
    InterfaceOrientation m_orientation { InterfaceOrientation::Portrait };
};

}
