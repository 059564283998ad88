#pragma once

#include "platform/ble/AdvertisementData.h"
#include "platform/ble/CentralManagerDelegate.h"
#include "platform/ble/DeliveryQueue.h"
#include "platform/ble/ManagerState.h"
#include "platform/ble/Uuid.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ble {

class CentralManager;
class Peripheral;
class SimulatedPeripheral;

// The state of one central manager that its peripherals and the air reach. It outlives the manager only as long
// as a Peripheral or a queued delivery holds it, and then has no owner: nothing more is reported.
struct CentralCore : std::enable_shared_from_this<CentralCore> {
    CentralManager* owner { nullptr };
    std::weak_ptr<CentralManagerDelegate> delegate;
    ManagerState state { ManagerState::Unknown };
    bool scanning { false };
    std::optional<std::vector<Uuid>> scanFilter;
    bool allowDuplicates { false };
    // Counts scan starts, so that repeated reports of a device belong to the scan that heard it.
    uint64_t scanGeneration { 0 };
    std::set<const SimulatedPeripheral*> heardThisScan;
    std::map<const SimulatedPeripheral*, std::shared_ptr<Peripheral>> peripherals;
    DeliveryQueue scanQueue;

    std::shared_ptr<Peripheral> peripheralFor(const std::shared_ptr<SimulatedPeripheral>& device);
    // Queues the report of a device for the running scan, once per scan start.
    void hear(const std::shared_ptr<SimulatedPeripheral>& device);
    // Reports the device to the scan of that generation, and queues its next report when duplicates are allowed.
    void advertise(const std::weak_ptr<SimulatedPeripheral>& weakDevice, uint64_t generation);
    // A device came (back) into range: connections waiting for it go on.
    void deviceAppeared(const std::shared_ptr<SimulatedPeripheral>& device);
    // Calls the delegate when the manager is still there.
    template<typename Call>
    void report(Call&& call)
    {
        auto receiver = delegate.lock();
        if (owner && receiver)
            call(*receiver, *owner);
    }
};

}
