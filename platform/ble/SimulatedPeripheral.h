#pragma once

#include "platform/ble/Characteristic.h"
#include "platform/ble/Error.h"
#include "platform/ble/Uuid.h"
#include "platform/foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ble {

class Peripheral;

// The declaration of one characteristic of a simulated device, with its starting value.
struct CharacteristicSpec {
    Uuid uuid;
    uint8_t properties { 0 };
    std::vector<uint8_t> value;
};

struct ServiceSpec {
    Uuid uuid;
    std::vector<CharacteristicSpec> characteristics;
};

// A device in the simulated air: what it advertises, its services, its signal strength and how it answers a
// central. Added to SimulatedAir::shared() it is heard by scans. Each central's link to it has an id; the hooks
// below tell a subclass what the central did, and notify()/drop() act on one link. Everything a link carries
// reaches the central after latency() (zero by default), in order. Faults count down per request or link.
// Use on the main thread only.
class SimulatedPeripheral : public std::enable_shared_from_this<SimulatedPeripheral> {
public:
    using LinkId = uint64_t;

    explicit SimulatedPeripheral(std::optional<std::string> localName, int rssi = -60);
    virtual ~SimulatedPeripheral();
    SimulatedPeripheral(const SimulatedPeripheral&) = delete;
    SimulatedPeripheral& operator=(const SimulatedPeripheral&) = delete;

    const std::string& identifier() const { return m_identifier; }
    // The advertised local name (absent: a nameless device); also the device's name.
    const std::optional<std::string>& localName() const { return m_localName; }
    void setLocalName(std::optional<std::string> name) { m_localName = std::move(name); }
    int rssi() const { return m_rssi; }
    void setRssi(int rssi) { m_rssi = rssi; }
    std::vector<Uuid> advertisedServices() const { return m_advertisedServices; }
    void setAdvertisedServices(std::vector<Uuid> uuids) { m_advertisedServices = std::move(uuids); }

    // One-way delay of everything the link carries.
    foundation::Clock::Duration latency() const { return m_latency; }
    void setLatency(foundation::Clock::Duration latency) { m_latency = latency; }
    // How long after a scan starts this device's first advertisement is heard.
    foundation::Clock::Duration advertisingDelay() const { return m_advertisingDelay; }
    void setAdvertisingDelay(foundation::Clock::Duration delay) { m_advertisingDelay = delay; }
    // The time between two advertisements, which a scan that allows duplicates reports one by one; 20 ms at
    // least, as Bluetooth allows no shorter interval.
    foundation::Clock::Duration advertisingInterval() const { return m_advertisingInterval; }
    void setAdvertisingInterval(foundation::Clock::Duration interval)
    {
        m_advertisingInterval = std::max<foundation::Clock::Duration>(interval, std::chrono::milliseconds { 20 });
    }

    // Out of range: not heard by scans, connections wait, and links up now drop with a time-out error.
    bool isInRange() const { return m_inRange; }
    void setInRange(bool inRange);

    void addService(ServiceSpec service) { m_services.push_back(std::move(service)); }
    const std::vector<ServiceSpec>& services() const { return m_services; }
    // The stored value of a characteristic (what a read answers unless a subclass says otherwise).
    std::vector<uint8_t> value(const Uuid& characteristic) const;
    void setValue(const Uuid& characteristic, std::vector<uint8_t> value);

    // Faults for the next `times` requests of that kind (any link): a refused connection answers
    // didFailToConnectPeripheral, a stalled one never answers; the discoveries and the notification set-up
    // answer with an error.
    void refuseConnections(int times = 1) { m_refuseConnections = times; }
    void stallConnections(int times = 1) { m_stallConnections = times; }
    void failServiceDiscovery(int times = 1) { m_failServiceDiscovery = times; }
    void failCharacteristicDiscovery(int times = 1) { m_failCharacteristicDiscovery = times; }
    void failNotificationState(int times = 1) { m_failNotificationState = times; }

    // Links up now, oldest first.
    std::vector<LinkId> links() const;
    bool isSubscribed(LinkId link, const Uuid& characteristic) const;
    // Sends a value on a link where the central has notifications on for the characteristic; also stores it.
    // With an error the central hears the error and no value. Returns false when nothing was sent.
    bool notify(
        LinkId link, const Uuid& characteristic, std::vector<uint8_t> value, std::optional<Error> error = std::nullopt);
    // Ends a link from the device's side: the central hears a disconnection with the error, after what the link
    // carried before.
    void drop(LinkId link, const Error& error = Error { Error::PeripheralDisconnected, "The peripheral disconnected" });
    void dropAll(const Error& error = Error { Error::PeripheralDisconnected, "The peripheral disconnected" });

protected:
    virtual void didConnect(LinkId) { }
    // The link has ended, whichever side ended it.
    virtual void didDisconnect(LinkId) { }
    virtual std::vector<uint8_t> didRead(LinkId, const Uuid& characteristic) { return value(characteristic); }
    virtual void didWrite(LinkId, const Uuid& characteristic, const std::vector<uint8_t>& data, WriteType) { }
    virtual void didSubscribe(LinkId, const Uuid& characteristic, bool enabled) { }

private:
    friend class Peripheral;
    friend class CentralManager;
    friend class SimulatedAir;

    struct LinkEnd {
        std::weak_ptr<Peripheral> peripheral;
        std::set<Uuid> subscribed;
    };

    const CharacteristicSpec* findCharacteristic(const Uuid& service, const Uuid& characteristic) const;
    static bool takeFault(int& counter);
    LinkId openLink(const std::shared_ptr<Peripheral>& peripheral);
    void closeLink(LinkId link);

    std::string m_identifier;
    std::optional<std::string> m_localName;
    int m_rssi { -60 };
    std::vector<Uuid> m_advertisedServices;
    foundation::Clock::Duration m_latency { foundation::Clock::Duration::zero() };
    foundation::Clock::Duration m_advertisingDelay { foundation::Clock::Duration::zero() };
    foundation::Clock::Duration m_advertisingInterval { std::chrono::milliseconds { 100 } };
    bool m_inRange { true };
    std::vector<ServiceSpec> m_services;
    int m_refuseConnections { 0 };
    int m_stallConnections { 0 };
    int m_failServiceDiscovery { 0 };
    int m_failCharacteristicDiscovery { 0 };
    int m_failNotificationState { 0 };
    std::map<LinkId, LinkEnd> m_links;
};

}
