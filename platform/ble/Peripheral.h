#pragma once

#include "platform/ble/Characteristic.h"
#include "platform/ble/PeripheralDelegate.h"
#include "platform/ble/Service.h"
#include "platform/ble/Uuid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ble {

class CentralManager;
class DeliveryQueue;
class SimulatedPeripheral;
struct CentralCore;

enum class PeripheralState { Disconnected, Connecting, Connected, Disconnecting };

// A remote device as one central manager sees it: each central has its own Peripheral object per device, and
// reports the same object every time it hears the device. Requests go over the link to the device and their
// answers come back to the delegate on the main run loop, in request order. A request on a peripheral that is
// not connected, or on a service or characteristic that is not this link's, is dropped with a warning in the log.
// Use on the main thread only.
class Peripheral : public std::enable_shared_from_this<Peripheral> {
public:
    ~Peripheral();
    Peripheral(const Peripheral&) = delete;
    Peripheral& operator=(const Peripheral&) = delete;

    // Stable for the device across scans and centrals (a UUID text).
    const std::string& identifier() const { return m_identifier; }
    std::optional<std::string> name() const;
    PeripheralState state() const { return m_state; }
    // The signal strength of the last report of this device.
    int rssi() const { return m_rssi; }

    void setDelegate(std::weak_ptr<PeripheralDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<PeripheralDelegate> delegate() const { return m_delegate.lock(); }

    // Discovered services in the device's order; emptied when the link ends.
    const std::vector<std::shared_ptr<Service>>& services() const { return m_services; }

    // No filter: all of the device's services (or all of a service's characteristics).
    void discoverServices(const std::optional<std::vector<Uuid>>& serviceUuids = std::nullopt);
    void discoverCharacteristics(
        const std::optional<std::vector<Uuid>>& characteristicUuids, const std::shared_ptr<Service>& service);
    void readValueForCharacteristic(const std::shared_ptr<Characteristic>& characteristic);
    void writeValue(
        const std::vector<uint8_t>& data, const std::shared_ptr<Characteristic>& characteristic, WriteType type);
    // Answers (didUpdateNotificationStateForCharacteristic) only when the state changes or the device refuses.
    void setNotifyValue(bool enabled, const std::shared_ptr<Characteristic>& characteristic);

private:
    friend class CentralManager;
    friend class SimulatedPeripheral;
    friend class SimulatedAir;
    friend struct CentralCore;

    Peripheral(std::weak_ptr<CentralCore> central, std::shared_ptr<SimulatedPeripheral> device);

    // Runs work after the device's latency, behind everything queued on this peripheral before it. Ending the
    // link drops what is queued.
    void enqueue(std::function<void()> work);
    bool onLink(uint64_t linkId) const;
    bool isUsable(const char* request) const;
    bool ownsService(const std::shared_ptr<Service>& service) const;
    bool ownsCharacteristic(const std::shared_ptr<Characteristic>& characteristic) const;
    std::shared_ptr<Characteristic> findCharacteristic(const Uuid& characteristic) const;

    void connect();
    void attemptConnection();
    // A device that was out of range came back: a connection waiting for it goes on.
    void resumeConnection();
    void cancel();
    // Ends the link from this side; the delegate hears a disconnection only when `report` is set.
    void endLink(const std::optional<Error>& error, bool report);
    // The device dropped the link: the central hears it after what the link carried before.
    void deviceDropped(uint64_t linkId, const Error& error);
    // A value the device notified; heard when notifications for it are on when it arrives.
    void deliverValue(
        uint64_t linkId, const Uuid& characteristic, std::vector<uint8_t> value, std::optional<Error> error);
    // Forgets the link here: services and notification states go, queued answers are dropped.
    void closeLink();
    template<typename Call>
    void reportCentral(Call&& call);
    template<typename Call>
    void reportPeripheral(Call&& call);

    std::weak_ptr<CentralCore> m_central;
    std::shared_ptr<SimulatedPeripheral> m_device;
    std::string m_identifier;
    PeripheralState m_state { PeripheralState::Disconnected };
    int m_rssi { 0 };
    uint64_t m_linkId { 0 };
    bool m_waitingForDevice { false };
    std::weak_ptr<PeripheralDelegate> m_delegate;
    std::vector<std::shared_ptr<Service>> m_services;
    std::unique_ptr<DeliveryQueue> m_queue;
};

}
