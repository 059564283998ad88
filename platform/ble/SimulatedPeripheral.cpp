/*
 * Keeps the device side of simulated links: each link gets an id from one counter, and its end
 * holds a weak reference to the central's Peripheral plus the characteristics it subscribed to.
 * Characteristic values live in the declared specs, so reads, notifications and setValue share one
 * store. Ending a link always removes its entry first, then calls the subclass hook, then tells
 * the central. Leaving range drops every link, and coming back announces the device only if the
 * shared air already lists it.
 */
#include "platform/ble/SimulatedPeripheral.h"

#include "platform/ble/Peripheral.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/foundation/Crypto.h"

#include <algorithm>

namespace ble {

namespace {

    uint64_t nextLinkId()
    {
        // Shared by every device, so no two links in a run get the same id; the first id is 1.
        static uint64_t last { 0 };
        return ++last;
    }

}

SimulatedPeripheral::SimulatedPeripheral(std::optional<std::string> localName, int rssi)
    : m_identifier { foundation::Crypto::uuidString() }
    , m_localName { std::move(localName) }
    , m_rssi { rssi }
{
}

SimulatedPeripheral::~SimulatedPeripheral() = default;

void SimulatedPeripheral::setInRange(bool inRange)
{
    if (m_inRange == inRange)
        return;
    m_inRange = inRange;
    if (!inRange) {
        dropAll(Error { Error::ConnectionTimeout, "The connection timed out" });
        return;
    }
    auto& devices = SimulatedAir::shared().devices();
    // shared_from_this needs the device to be owned by a std::shared_ptr when it comes back in
    // range.
    auto self = shared_from_this();
    if (std::find(devices.begin(), devices.end(), self) != devices.end())
        SimulatedAir::shared().announce(self);
}

std::vector<uint8_t> SimulatedPeripheral::value(const Uuid& characteristic) const
{
    // The first matching characteristic in any service wins; an unknown UUID reads as empty.
    for (auto& service : m_services) {
        for (auto& declared : service.characteristics) {
            if (declared.uuid == characteristic)
                return declared.value;
        }
    }
    return {};
}

void SimulatedPeripheral::setValue(const Uuid& characteristic, std::vector<uint8_t> value)
{
    for (auto& service : m_services) {
        for (auto& declared : service.characteristics) {
            if (declared.uuid == characteristic) {
                declared.value = std::move(value);
                return;
            }
        }
    }
}

std::vector<SimulatedPeripheral::LinkId> SimulatedPeripheral::links() const
{
    std::vector<LinkId> ids;
    for (auto& [id, end] : m_links)
        ids.push_back(id);
    return ids;
}

bool SimulatedPeripheral::isSubscribed(LinkId link, const Uuid& characteristic) const
{
    auto found = m_links.find(link);
    return found != m_links.end() && found->second.subscribed.contains(characteristic);
}

bool SimulatedPeripheral::notify(
    LinkId link, const Uuid& characteristic, std::vector<uint8_t> value, std::optional<Error> error)
{
    if (!isSubscribed(link, characteristic))
        return false;
    // isSubscribed has just found the link, so operator[] here never adds a new entry.
    auto peripheral = m_links[link].peripheral.lock();
    if (!peripheral)
        return false;
    // An error leaves the stored value as it was.
    if (!error)
        setValue(characteristic, value);
    peripheral->deliverValue(link, characteristic, std::move(value), std::move(error));
    return true;
}

void SimulatedPeripheral::drop(LinkId link, const Error& error)
{
    auto found = m_links.find(link);
    if (found == m_links.end())
        return;
    auto peripheral = found->second.peripheral.lock();
    // Erased before the hook runs, so inside didDisconnect the link no longer appears in links()
    // or isSubscribed().
    m_links.erase(found);
    didDisconnect(link);
    if (peripheral)
        peripheral->deviceDropped(link, error);
}

void SimulatedPeripheral::dropAll(const Error& error)
{
    // Walks a copy from links(), because drop erases entries from m_links as it goes.
    for (auto link : links())
        drop(link, error);
}

// Zero means no fault, a positive count goes down by one per use, and a negative one never reaches
// zero, so it always faults: 2 gives true, true, then false.
bool SimulatedPeripheral::takeFault(int& counter)
{
    if (counter == 0)
        return false;
    if (counter > 0)
        --counter;
    return true;
}

SimulatedPeripheral::LinkId SimulatedPeripheral::openLink(const std::shared_ptr<Peripheral>& peripheral)
{
    auto id = nextLinkId();
    // A new link starts with no subscriptions.
    m_links[id] = LinkEnd { peripheral, {} };
    return id;
}

void SimulatedPeripheral::closeLink(LinkId link)
{
    // Only a link that existed reaches the hook, so closing the same link twice calls
    // didDisconnect once.
    if (m_links.erase(link) > 0)
        didDisconnect(link);
}

}
