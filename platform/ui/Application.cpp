#include "platform/ui/Application.h"

#include "platform/foundation/Settings.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>

namespace ui {

namespace {

    std::string lowercased(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    std::string trimmed(const std::string& text)
    {
        auto begin = text.find_first_not_of(" \t");
        if (begin == std::string::npos)
            return {};
        auto end = text.find_last_not_of(" \t");
        return text.substr(begin, end - begin + 1);
    }

    // The scheme of a URL, lower case; empty when the text has none ("tel:123" → "tel").
    std::string schemeOf(const std::string& url)
    {
        auto colon = url.find(':');
        if (colon == std::string::npos || colon == 0)
            return {};
        auto scheme = url.substr(0, colon);
        if (!std::isalpha(static_cast<unsigned char>(scheme[0])))
            return {};
        for (unsigned char c : scheme) {
            if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
                return {};
        }
        return lowercased(scheme);
    }

}

Application& Application::shared()
{
    static Application application;
    return application;
}

Window* Application::keyWindow() const { return Window::keyWindow(); }

bool Application::openURL(const std::string& url)
{
    m_openedURLs.push_back(url);
    return canOpenURL(url);
}

bool Application::canOpenURL(const std::string& url) const
{
    auto scheme = schemeOf(url);
    if (scheme.empty())
        return false;
    if (auto it = m_schemeOverrides.find(scheme); it != m_schemeOverrides.end())
        return it->second;
    if (scheme == "http" || scheme == "https")
        return true;
    auto listed = foundation::Settings::shared().get("can_open_schemes", "");
    size_t start = 0;
    while (start <= listed.size()) {
        auto comma = listed.find(',', start);
        auto item
            = lowercased(trimmed(listed.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (item == scheme)
            return true;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return false;
}

void Application::setCanOpenScheme(const std::string& scheme, bool canOpen)
{
    m_schemeOverrides[lowercased(scheme)] = canOpen;
}

void Application::reset()
{
    m_openedURLs.clear();
    m_schemeOverrides.clear();
    m_badgeNumber = 0;
    m_registeredForRemoteNotifications = false;
    m_notificationSettings.reset();
}

}
