#pragma once

#include "platform/ble/CentralManagerDelegate.h"
#include "platform/ble/ManagerState.h"
#include "platform/ble/Uuid.h"

#include <memory>
#include <optional>
#include <vector>

namespace ble {

class Peripheral;
struct CentralCore;

struct ScanOptions {
    // Every advertisement a device sends is reported, one per advertising interval, instead of one per scan.
    bool allowDuplicates { false };
};

// The phone's Bluetooth central role over the simulated air (SimulatedAir::shared()). Every report reaches the
// delegate on the main run loop:
// - The state starts Unknown; the first update arrives asynchronously after creation, from the setting
//   "bluetooth_state" ("poweredOn" by default, "poweredOff", "unauthorized"). A scan before PoweredOn is ignored.
// - A scan reports each advertising device in range once per scan start: the device that advertises first after
//   the start first and, on a tie, the stronger first. A new scan start (even while scanning) reports them again.
//   With duplicates allowed, each device is reported again after every advertising interval while the scan runs.
// - connectPeripheral answers didConnectPeripheral (again, for a link already up), didFailToConnectPeripheral
//   when the device refuses, or nothing while the device stalls or is out of range. cancelPeripheralConnection
//   answers didDisconnectPeripheral without an error; a drop by the device answers it with one.
// - Destroying (replacing) a central drops its links silently: no report follows, and answers still on the way
//   are dropped.
// Use on the main thread only.
class CentralManager {
public:
    explicit CentralManager(std::weak_ptr<CentralManagerDelegate> delegate);
    ~CentralManager();
    CentralManager(const CentralManager&) = delete;
    CentralManager& operator=(const CentralManager&) = delete;

    ManagerState state() const;
    bool isScanning() const;
    void setDelegate(std::weak_ptr<CentralManagerDelegate> delegate);

    // No services: every advertiser; otherwise only those advertising one of them.
    void scanForPeripheralsWithServices(
        const std::optional<std::vector<Uuid>>& serviceUuids = std::nullopt, ScanOptions options = {});
    void stopScan();
    void connectPeripheral(const std::shared_ptr<Peripheral>& peripheral);
    void cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral);

private:
    std::shared_ptr<CentralCore> m_core;
};

}
