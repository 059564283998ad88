/*
 * Keeps in memory what the app reports to the statistics library. start stores the configuration,
 * page views keep begin and end times from foundation::Clock, and events keep their attributes.
 * Every call is also kept as a RecordedCall, with its arguments turned into strings.
 */
#include "platform/kits/Statistics.h"

#include "platform/foundation/Log.h"

namespace kits {

Statistics& Statistics::shared()
{
    static Statistics statistics;
    return statistics;
}

void Statistics::start(const std::string& appKey, bool encrypted, int reportPolicy, const std::string& version,
    const std::string& channelId)
{
    m_started = true;
    m_appKey = appKey;
    m_encrypted = encrypted;
    m_reportPolicy = reportPolicy;
    m_version = version;
    m_channelId = channelId;
    m_calls.push_back(
        { "start", { appKey, encrypted ? "true" : "false", std::to_string(reportPolicy), version, channelId } });
}

void Statistics::beginLogPageView(const std::string& name)
{
    m_pageViews.push_back({ name, foundation::Clock::now(), std::nullopt });
    m_calls.push_back({ "beginLogPageView", { name } });
}

void Statistics::endLogPageView(const std::string& name)
{
    m_calls.push_back({ "endLogPageView", { name } });
    // Searches from the newest entry, so with two open views of one page the later one is ended
    // first. The call is recorded even when no open view matches.
    for (auto view = m_pageViews.rbegin(); view != m_pageViews.rend(); ++view) {
        if (view->name == name && !view->end) {
            view->end = foundation::Clock::now();
            return;
        }
    }
    foundation::Log::debug("Statistics: page view ended without a begin: " + name);
}

void Statistics::event(const std::string& name) { event(name, {}); }

void Statistics::event(const std::string& name, const Attributes& attributes)
{
    m_events.push_back({ name, attributes });
    std::vector<std::string> arguments { name };
    // Attributes follow the name in key order as key=value: {b:2, a:1} records event, a=1, b=2.
    for (auto& [key, value] : attributes)
        arguments.push_back(key + "=" + value);
    m_calls.push_back({ "event", std::move(arguments) });
}

std::vector<std::string> Statistics::openPages() const
{
    std::vector<std::string> names;
    for (auto& view : m_pageViews) {
        if (!view.end)
            names.push_back(view.name);
    }
    return names;
}

// Every field takes a fresh instance's value, so isStarted reads false again.
void Statistics::reset() { *this = Statistics(); }

}
