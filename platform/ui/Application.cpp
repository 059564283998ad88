/*
 * Keeps the process-wide state that stands in for the phone's system: requested URLs, scheme
 * answers, placed calls, badge, push registration and status bar orientation. openURL records
 * every request, asks canOpenURL, and for "tel:" shows an AlertView whose click handler appends to
 * the placed calls. windowDidResize maps the window's shape to an orientation, and
 * setStatusBarOrientation posts its notification only on a real change.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>

namespace ui {

namespace {

    std::string lowercased(std::string text)
    {
        // Cast through unsigned char so that bytes above 127 stay in std::tolower's domain; only
        // ASCII letters change.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    std::string trimmed(const std::string& text)
    {
        // Only spaces and tabs are trimmed; an all-blank text becomes empty.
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
        // A scheme must start with a letter and hold only letters, digits, '+', '-' or '.': "1x:y"
        // and ":y" have no scheme.
        if (!std::isalpha(static_cast<unsigned char>(scheme[0])))
            return {};
        for (unsigned char c : scheme) {
            if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
                return {};
        }
        return lowercased(scheme);
    }

    // The number a "tel:" address calls: what follows the scheme and an optional "//", up to any
    // parameters.
    std::string telephoneNumberOf(const std::string& url)
    {
        auto number = url.substr(url.find(':') + 1);
        if (number.starts_with("//"))
            number.erase(0, 2);
        return number.substr(0, number.find_first_of(";?"));
    }

}

Application& Application::shared()
{
    // A function-local static, built on the first call and shared by every caller.
    static Application application;
    return application;
}

Window* Application::keyWindow() const { return Window::keyWindow(); }

bool Application::openURL(const std::string& url)
{
    // The URL is recorded before the check, so refused URLs appear in openedURLs() too.
    m_openedURLs.push_back(url);
    if (!canOpenURL(url))
        return false;
    if (schemeOf(url) == "tel") {
        auto number = telephoneNumberOf(url);
        if (number.empty())
            return false;
        showCallPrompt(number);
    }
    return true;
}

void Application::showCallPrompt(const std::string& number)
{
    auto prompt = std::make_shared<AlertView>(
        number, std::string(), std::weak_ptr<AlertViewDelegate> {}, "取消", std::vector<std::string> { "呼叫" });
    // Only a click reported with index 1 records the number; any other index leaves placedCalls
    // unchanged.
    prompt->onClick = [this, number](int index) {
        if (index == 1)
            m_placedCalls.push_back(number);
    };
    prompt->show();
}

bool Application::canOpenURL(const std::string& url) const
{
    if (url == openSettingsURLString)
        return true;
    auto scheme = schemeOf(url);
    if (scheme.empty())
        return false;
    // A setCanOpenScheme answer wins over both the built-in schemes and the setting, so even
    // "http" can be turned off.
    if (auto it = m_schemeOverrides.find(scheme); it != m_schemeOverrides.end())
        return it->second;
    if (scheme == "http" || scheme == "https" || scheme == "tel")
        return true;
    // For example, " weixin, Alipay" yields "weixin" and "alipay"; each item is trimmed and
    // lower-cased before comparing.
    auto listed = foundation::Settings::shared().get("can_open_schemes", "");
    size_t start = 0;
    // The <= lets a trailing item after the last comma, or an empty setting, be checked once; an
    // empty item never matches, because scheme is non-empty here.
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

void Application::setStatusBarOrientation(InterfaceOrientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    foundation::NotificationCenter::defaultCenter().post(DidChangeStatusBarOrientationNotification);
}

void Application::windowDidResize(Size size)
{
    // A square window counts as portrait.
    bool landscape = size.width > size.height;
    bool wasLandscape
        = m_orientation == InterfaceOrientation::LandscapeLeft || m_orientation == InterfaceOrientation::LandscapeRight;
    // The bar turns only when the window moves between the landscape and portrait classes, and
    // always to LandscapeLeft or Portrait; PortraitUpsideDown counts as portrait.
    if (landscape != wasLandscape)
        setStatusBarOrientation(landscape ? InterfaceOrientation::LandscapeLeft : InterfaceOrientation::Portrait);
}

void Application::reset()
{
    // Returns every field to the value a fresh shared() instance starts with.
    m_openedURLs.clear();
    m_placedCalls.clear();
    m_schemeOverrides.clear();
    m_badgeNumber = 0;
    m_registeredForRemoteNotifications = false;
    m_notificationSettings.reset();
    m_orientation = InterfaceOrientation::Portrait;
}

}
