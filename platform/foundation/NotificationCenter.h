/*
 * Declares a synchronous observer registry keyed by name. addObserver hands out a token,
 * removeObserver drops the entry with that token, and post calls each live observer registered
 * under the notification's name, in the order they were added, on the calling thread. The entries
 * have no lock of their own, so calls stay on the posting thread.
 */
#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace foundation {

struct Notification {
    std::string name;
    // An optional sender pointer, passed along as it is; post with a name leaves it null.
    const void* object { nullptr };
    ValueMap userInfo;
};

// Posts named notifications to observers, synchronously, on the posting thread (the main thread).
class NotificationCenter {
public:
    using Token = uint64_t;
    using Observer = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // The same name may be observed many times, and each registration gets its own token.
    Token addObserver(const std::string& name, Observer observer);
    // A token that is unknown or already removed changes nothing.
    void removeObserver(Token token);
    void post(const Notification& notification);
    void post(const std::string& name, ValueMap userInfo = {}) { post(Notification { name, nullptr, std::move(userInfo) }); }

    size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        Token token;
        std::string name;
        Observer observer;
    };
    // Kept in registration order, which is the order post calls observers in.
    std::vector<Entry> m_entries;
    // Starts at 1 and goes up by one with each addObserver, so a removed token is not handed out
    // again.
    Token m_next { 1 };
};

}
