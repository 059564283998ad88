#pragma once

#include "platform/foundation/Clock.h"
#include "platform/kits/RecordedCall.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kits {

// The usage-statistics client library: it records the session start, page views and events that the app
// reports. Used on the main thread only.
class Statistics {
public:
    using Attributes = std::map<std::string, std::string>;

    struct Event {
        std::string name;
        Attributes attributes;
        bool operator==(const Event&) const = default;
    };

    struct PageView {
        std::string name;
        foundation::Clock::TimePoint begin;
        std::optional<foundation::Clock::TimePoint> end;
    };

    static Statistics& shared();

    void start(const std::string& appKey, bool encrypted, int reportPolicy, const std::string& version,
        const std::string& channelId = {});
    void beginLogPageView(const std::string& name);
    // Ends the latest open view of that page; an end without a begin is recorded and otherwise ignored.
    void endLogPageView(const std::string& name);
    void event(const std::string& name);
    void event(const std::string& name, const Attributes& attributes);

    bool isStarted() const { return m_started; }
    const std::string& appKey() const { return m_appKey; }
    bool isEncrypted() const { return m_encrypted; }
    int reportPolicy() const { return m_reportPolicy; }
    const std::string& version() const { return m_version; }
    const std::string& channelId() const { return m_channelId; }
    const std::vector<Event>& events() const { return m_events; }
    const std::vector<PageView>& pageViews() const { return m_pageViews; }
    // Names of pages begun and not yet ended, in the order they began.
    std::vector<std::string> openPages() const;
    const std::vector<RecordedCall>& calls() const { return m_calls; }

    void reset();

private:
    Statistics() = default;

    bool m_started { false };
    std::string m_appKey;
    bool m_encrypted { false };
    int m_reportPolicy { 0 };
    std::string m_version;
    std::string m_channelId;
    std::vector<Event> m_events;
    std::vector<PageView> m_pageViews;
    std::vector<RecordedCall> m_calls;
};

}
