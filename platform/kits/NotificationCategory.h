#pragma once

#include <string>
#include <vector>

namespace kits {

// An action button of an interactive push notification.
struct NotificationAction {
    std::string identifier;
    std::string title;
    bool activatesInForeground { true };
    bool authenticationRequired { false };
    bool destructive { false };
    bool operator==(const NotificationAction&) const = default;
};

// A named set of actions that a push payload can ask for.
struct NotificationCategory {
    std::string identifier;
    std::vector<NotificationAction> actions;
    bool operator==(const NotificationCategory&) const = default;
};

}
