#pragma once

#include <functional>

namespace net {

// The network state as the app sees it: -1 unknown, 0 not reachable, 1 mobile network, 2 Wi-Fi.
// The state is unknown until monitoring starts; it then comes from the setting "network_status"
// (2 when unset) unless setStatus gave one. Used on the main thread only.
class Reachability {
public:
    enum Status { Unknown = -1, NotReachable = 0, ViaWWAN = 1, ViaWiFi = 2 };
    using ChangeHandler = std::function<void(int status)>;

    static Reachability& shared();

    void setChangeHandler(ChangeHandler handler);
    // Reports the current state to the handler (on the main run loop) and from then on every change.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_monitoring; }

    int status() const { return m_status; }
    // Sets the state (tests, the demo's settings); the handler hears about a change while monitoring.
    void setStatus(int status);

    // Back to the first-use state: no handler, not monitoring, status unknown; for tests.
    void reset();

private:
    Reachability() = default;
    void report(int status);

    ChangeHandler m_handler;
    int m_status { Unknown };
    bool m_statusKnown { false };
    bool m_monitoring { false };
    // Bumped whenever monitoring starts or stops, so reports queued before then are dropped.
    unsigned m_generation { 0 };
};

}
