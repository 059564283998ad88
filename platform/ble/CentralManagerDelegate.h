#pragma once

#include "platform/ble/AdvertisementData.h"
#include "platform/ble/Error.h"

#include <memory>
#include <optional>

namespace ble {

class CentralManager;
class Peripheral;

// The receiver of a central manager's reports; every call arrives on the main run loop.
class CentralManagerDelegate {
public:
    virtual ~CentralManagerDelegate() = default;
    virtual void centralManagerDidUpdateState(CentralManager&) { }
    virtual void didDiscoverPeripheral(
        CentralManager&, const std::shared_ptr<Peripheral>&, const AdvertisementData&, int rssi)
    {
    }
    virtual void didConnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&) { }
    virtual void didFailToConnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&, const Error&) { }
    // Without an error after this central's own cancel; with one when the device dropped the link.
    virtual void didDisconnectPeripheral(
        CentralManager&, const std::shared_ptr<Peripheral>&, const std::optional<Error>&)
    {
    }
};

}
