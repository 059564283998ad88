/*
 * Wires the reachability monitor to the sign-in record and posts a notification when the network
 * comes back.
 */
#include "app/NetworkHelper.h"

#include "app/LoginConfig.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Reachability.h"

#include <memory>

void NetworkHelper::startNetMonitoring()
{
    auto& reachability = net::Reachability::shared();
    // The monitor calls a copy of its handler: the last status is shared by the copies.
    auto last = std::make_shared<int>(net::Reachability::Unknown);
    reachability.setChangeHandler([last](int status) {
        LoginConfig::Instance().changeNetStatus(status);
        bool back = *last == net::Reachability::NotReachable && status > net::Reachability::NotReachable;
        *last = status;
        if (back)
            foundation::NotificationCenter::defaultCenter().post(ReachableAgainNotification);
    });
    reachability.startMonitoring();
}

void NetworkHelper::stopNetMonitoring() { net::Reachability::shared().stopMonitoring(); }
