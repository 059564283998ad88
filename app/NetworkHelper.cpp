#include "app/NetworkHelper.h"

#include "app/LoginConfig.h"
#include "platform/net/Reachability.h"

void NetworkHelper::startNetMonitoring()
{
    auto& reachability = net::Reachability::shared();
    reachability.setChangeHandler([](int status) { LoginConfig::Instance().changeNetStatus(status); });
    reachability.startMonitoring();
}

void NetworkHelper::stopNetMonitoring() { net::Reachability::shared().stopMonitoring(); }
