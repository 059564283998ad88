/*
 * Keeps the app's network state and reports it to one handler. The first start of monitoring reads
 * the state from settings, unless setStatus or an earlier start already gave it. Each report is
 * posted to the main run loop and checked on arrival against a generation count, so a report
 * queued before a stop, restart or reset is dropped.
 */
#include "platform/net/Reachability.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <charconv>

namespace net {

namespace {

    bool isStatus(int value) { return value >= Reachability::Unknown && value <= Reachability::ViaWiFi; }

    // The desktop stands in for a phone on Wi-Fi unless the settings say otherwise.
    int statusFromSettings()
    {
        auto text = foundation::Settings::shared().get("network_status");
        if (!text)
            return Reachability::ViaWiFi;
        int value = 0;
        const char* end = text->data() + text->size();
        auto [rest, error] = std::from_chars(text->data(), end, value);
        // The whole text must parse: "2x" leaves rest short of end, so it is rejected and Wi-Fi is
        // used.
        if (error != std::errc {} || rest != end || !isStatus(value)) {
            foundation::Log::warning("Reachability: ignoring network_status \"" + *text + "\", expected -1 to 2");
            return Reachability::ViaWiFi;
        }
        return value;
    }

}

Reachability& Reachability::shared()
{
    static Reachability reachability;
    return reachability;
}

void Reachability::setChangeHandler(ChangeHandler handler) { m_handler = std::move(handler); }

void Reachability::startMonitoring()
{
    if (!m_statusKnown) {
        m_status = statusFromSettings();
        m_statusKnown = true;
    }
    m_monitoring = true;
    ++m_generation;
    report(m_status);
}

void Reachability::stopMonitoring()
{
    m_monitoring = false;
    ++m_generation;
}

void Reachability::setStatus(int status)
{
    if (!isStatus(status)) {
        foundation::Log::warning("Reachability: ignoring status " + std::to_string(status));
        return;
    }
    // The first status ever set counts as a change, even when it equals the initial Unknown.
    bool changed = !m_statusKnown || status != m_status;
    m_status = status;
    m_statusKnown = true;
    if (changed && m_monitoring)
        report(status);
}

void Reachability::reset()
{
    m_handler = nullptr;
    m_status = Unknown;
    m_statusKnown = false;
    m_monitoring = false;
    ++m_generation;
}

void Reachability::report(int status)
{
    foundation::RunLoop::main().post([this, generation = m_generation, status] {
        if (!m_monitoring || generation != m_generation || !m_handler)
            return;
        // A copy keeps the function alive if it calls setChangeHandler or reset while it runs.
        auto handler = m_handler;
        handler(status);
    });
}

}
