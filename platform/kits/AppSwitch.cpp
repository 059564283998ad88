/*
 * Records every URL hand-over before routing it, so tests see it even when no handler exists.
 */
#include "platform/kits/AppSwitch.h"

#include "platform/foundation/Log.h"

namespace kits {

AppSwitch& AppSwitch::shared()
{
    static AppSwitch appSwitch;
    return appSwitch;
}

bool AppSwitch::open(const std::string& url, const std::string& sourceApplication)
{
    m_handOvers.push_back({ url, sourceApplication });
    if (!m_handler) {
        foundation::Log::debug("AppSwitch: no handler for a URL from " + sourceApplication);
        return false;
    }
    // A copy runs, so the handler may replace or clear itself while running.
    auto handler = m_handler;
    return handler(url, sourceApplication);
}

void AppSwitch::reset()
{
    m_handler = nullptr;
    m_handOvers.clear();
}

}
