#pragma once

// Keeps the sign-in record's "NetStatus" in step with the network: every status the reachability monitor
// reports (-1 unknown, 0 not reachable, 1 mobile, 2 Wi-Fi) is stored as it comes. When the monitor reports the
// network reachable after it reported it not reachable, ReachableAgainNotification is posted, on the main thread,
// for pages that wait to tell the operator something again.
class NetworkHelper {
public:
    static constexpr const char* ReachableAgainNotification = "NetworkReachableAgain";

    NetworkHelper() = delete;

    static void startNetMonitoring();
    static void stopNetMonitoring();
};
