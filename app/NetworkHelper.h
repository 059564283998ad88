#pragma once

// Keeps the sign-in record's "NetStatus" in step with the network: every status the reachability monitor
// reports (-1 unknown, 0 not reachable, 1 mobile, 2 Wi-Fi) is stored as it comes.
class NetworkHelper {
public:
    NetworkHelper() = delete;

    static void startNetMonitoring();
    static void stopNetMonitoring();
};
