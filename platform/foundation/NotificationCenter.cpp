#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer)
{
    Token token = m_next++;
    m_entries.push_back({ token, name, std::move(observer) });
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::erase_if(m_entries, [token](const Entry& entry) { return entry.token == token; });
}

// Observers may add or remove observers while they are called, so the post walks a copy of the
// matching entries and skips those removed meanwhile. Observers added during a post see the next one.
void NotificationCenter::post(const Notification& notification)
{
    std::vector<std::pair<Token, Observer>> matching;
    for (auto& entry : m_entries) {
        if (entry.name == notification.name)
            matching.emplace_back(entry.token, entry.observer);
    }
    for (auto& match : matching) {
        Token token = match.first;
        auto& observer = match.second;
        bool stillObserving = std::any_of(
            m_entries.begin(), m_entries.end(), [token](const Entry& entry) { return entry.token == token; });
        if (stillObserving && observer)
            observer(notification);
    }
}

size_t NotificationCenter::observerCount(const std::string& name) const
{
    return std::count_if(
        m_entries.begin(), m_entries.end(), [&name](const Entry& entry) { return entry.name == name; });
}

}
