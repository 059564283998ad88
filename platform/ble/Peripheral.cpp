/*
 * Simulates the central's view of one device. Each request is checked at once, then queued on the
 * peripheral's own DeliveryQueue with the device's latency, so answers keep request order. Every
 * queued step holds only a weak pointer and the link id it was made for, and onLink drops it once
 * that link has ended. Connection moves through Connecting via attemptConnection and parks while
 * the device is absent until resumeConnection. closeLink resets services, notification flags and
 * the queue, so a new link starts with fresh discovery.
 */
#include "platform/ble/Peripheral.h"

#include "platform/ble/CentralCore.h"
#include "platform/ble/CentralManager.h"
#include "platform/ble/DeliveryQueue.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/ble/SimulatedPeripheral.h"
#include "platform/foundation/Log.h"

#include <algorithm>

namespace ble {

namespace {

    bool listed(const std::optional<std::vector<Uuid>>& filter, const Uuid& uuid)
    {
        // No filter lists every UUID, and an empty filter lists none.
        return !filter || std::find(filter->begin(), filter->end(), uuid) != filter->end();
    }

    bool inAir(const std::shared_ptr<SimulatedPeripheral>& device)
    {
        // Presence in the shared air list, checked apart from whether the device is in range.
        auto& devices = SimulatedAir::shared().devices();
        return std::find(devices.begin(), devices.end(), device) != devices.end();
    }

}

Peripheral::Peripheral(std::weak_ptr<CentralCore> central, std::shared_ptr<SimulatedPeripheral> device)
    : m_central { std::move(central) }
    , m_device { std::move(device) }
    , m_identifier { m_device->identifier() }
    , m_queue { std::make_unique<DeliveryQueue>() }
{
}

Peripheral::~Peripheral() = default;

std::optional<std::string> Peripheral::name() const { return m_device->localName(); }

template<typename Call>
void Peripheral::reportCentral(Call&& call)
{
    if (auto core = m_central.lock()) {
        // The shared pointer handed to the delegate is taken here. The core's report calls the
        // delegate only while the manager still exists.
        auto self = shared_from_this();
        core->report([&](CentralManagerDelegate& receiver, CentralManager& central) { call(receiver, central, self); });
    }
}

template<typename Call>
void Peripheral::reportPeripheral(Call&& call)
{
    auto core = m_central.lock();
    // A destroyed manager also silences the peripheral's delegate, not only the manager's.
    if (!core || !core->owner)
        return;
    if (auto receiver = m_delegate.lock())
        call(*receiver);
}

// Every step waits for the device's latency. Queue order keeps a quick answer from passing an
// earlier slow one.
void Peripheral::enqueue(std::function<void()> work) { m_queue->push(m_device->latency(), std::move(work)); }

bool Peripheral::onLink(uint64_t linkId) const
{
    // Link id 0 means no link. Both sides must still agree on the link, so a link the device has
    // closed fails this check even before this side hears of it.
    return m_linkId != 0 && m_linkId == linkId && m_device->m_links.contains(linkId);
}

bool Peripheral::isUsable(const char* request) const
{
    if (m_state == PeripheralState::Connected && m_linkId != 0)
        return true;
    foundation::Log::warning(std::string("Peripheral: ") + request + " ignored, the peripheral is not connected");
    return false;
}

bool Peripheral::ownsService(const std::shared_ptr<Service>& service) const
{
    return service && std::find(m_services.begin(), m_services.end(), service) != m_services.end();
}

bool Peripheral::ownsCharacteristic(const std::shared_ptr<Characteristic>& characteristic) const
{
    // The characteristic must belong to a service in m_services and be listed in that service.
    // Objects kept from an earlier link fail, because closeLink empties m_services.
    if (!characteristic)
        return false;
    auto service = characteristic->service();
    if (!ownsService(service))
        return false;
    auto& list = service->m_characteristics;
    return std::find(list.begin(), list.end(), characteristic) != list.end();
}

std::shared_ptr<Characteristic> Peripheral::findCharacteristic(const Uuid& uuid) const
{
    // Matches by UUID only; when two services share a characteristic UUID, the first service's one
    // is returned.
    for (auto& service : m_services) {
        for (auto& characteristic : service->m_characteristics) {
            if (characteristic->uuid() == uuid)
                return characteristic;
        }
    }
    return nullptr;
}

void Peripheral::connect()
{
    switch (m_state) {
    case PeripheralState::Connecting:
        return;
    case PeripheralState::Connected: {
        std::weak_ptr<Peripheral> weakSelf = weak_from_this();
        auto link = m_linkId;
        // The repeated didConnectPeripheral is checked against the link when it runs, so a link
        // dropped during the latency produces no report.
        enqueue([weakSelf, link] {
            auto self = weakSelf.lock();
            if (self && self->onLink(link)) {
                self->reportCentral([](CentralManagerDelegate& receiver, CentralManager& central, auto& peripheral) {
                    receiver.didConnectPeripheral(central, peripheral);
                });
            }
        });
        return;
    }
    case PeripheralState::Disconnected:
    case PeripheralState::Disconnecting:
        break;
    }
    m_state = PeripheralState::Connecting;
    m_waitingForDevice = false;
    attemptConnection();
}

void Peripheral::attemptConnection()
{
    std::weak_ptr<Peripheral> weakSelf = weak_from_this();
    // In order: an absent device parks the attempt; the refuse fault fails it with a report; the
    // stall fault leaves it in Connecting without the waiting flag. After a stall,
    // resumeConnection does nothing and only cancel ends the attempt.
    enqueue([weakSelf] {
        auto self = weakSelf.lock();
        if (!self || self->m_state != PeripheralState::Connecting)
            return;
        auto device = self->m_device;
        if (!inAir(device) || !device->isInRange()) {
            self->m_waitingForDevice = true;
            return;
        }
        if (SimulatedPeripheral::takeFault(device->m_refuseConnections)) {
            self->m_state = PeripheralState::Disconnected;
            self->reportCentral([](CentralManagerDelegate& receiver, CentralManager& central, auto& peripheral) {
                receiver.didFailToConnectPeripheral(
                    central, peripheral, Error { Error::ConnectionFailed, "The peripheral refused the connection" });
            });
            return;
        }
        if (SimulatedPeripheral::takeFault(device->m_stallConnections))
            return;
        // The state becomes Connected before the report, so the delegate can send requests from
        // didConnectPeripheral.
        auto link = device->openLink(self);
        self->m_linkId = link;
        self->m_state = PeripheralState::Connected;
        self->reportCentral([](CentralManagerDelegate& receiver, CentralManager& central, auto& peripheral) {
            receiver.didConnectPeripheral(central, peripheral);
        });
        // The delegate may have cancelled inside didConnectPeripheral, and the device is told of
        // the connection only while the link is still open.
        if (self->onLink(link))
            device->didConnect(link);
    });
}

void Peripheral::resumeConnection()
{
    if (m_state != PeripheralState::Connecting || !m_waitingForDevice)
        return;
    m_waitingForDevice = false;
    attemptConnection();
}

void Peripheral::cancel()
{
    // Any state but Disconnected is cancelled, including an attempt still Connecting, which then
    // also reports didDisconnectPeripheral.
    if (m_state == PeripheralState::Disconnected)
        return;
    endLink(std::nullopt, true);
}

void Peripheral::endLink(const std::optional<Error>& error, bool report)
{
    // The link id is read before closeLink sets it to zero, and wasActive is read before closeLink
    // sets Disconnected.
    auto link = m_linkId;
    bool wasActive = m_state != PeripheralState::Disconnected;
    // closeLink clears the queue, so answers still pending on this link never arrive.
    closeLink();
    if (link != 0)
        m_device->closeLink(link);
    if (!report || !wasActive)
        return;
    // A connect made during this wait goes through the Disconnecting case and queues its attempt
    // behind this report. The report still runs first but leaves the new Connecting state alone.
    m_state = PeripheralState::Disconnecting;
    std::weak_ptr<Peripheral> weakSelf = weak_from_this();
    enqueue([weakSelf, error] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (self->m_state == PeripheralState::Disconnecting)
            self->m_state = PeripheralState::Disconnected;
        self->reportCentral([&](CentralManagerDelegate& receiver, CentralManager& central, auto& peripheral) {
            receiver.didDisconnectPeripheral(central, peripheral, error);
        });
    });
}

void Peripheral::deviceDropped(uint64_t linkId, const Error& error)
{
    std::weak_ptr<Peripheral> weakSelf = weak_from_this();
    // Queued behind values sent earlier, so those arrive first. The link id check ignores a drop
    // of a link this side has already left or replaced.
    enqueue([weakSelf, linkId, error] {
        auto self = weakSelf.lock();
        if (!self || self->m_linkId != linkId)
            return;
        self->closeLink();
        self->reportCentral([&](CentralManagerDelegate& receiver, CentralManager& central, auto& peripheral) {
            receiver.didDisconnectPeripheral(central, peripheral, error);
        });
    });
}

void Peripheral::deliverValue(
    uint64_t linkId, const Uuid& characteristic, std::vector<uint8_t> value, std::optional<Error> error)
{
    std::weak_ptr<Peripheral> weakSelf = weak_from_this();
    enqueue([weakSelf, linkId, characteristic, value = std::move(value), error] {
        // Sent before a drop, it still arrives before the disconnection.
        auto self = weakSelf.lock();
        if (!self || self->m_linkId != linkId)
            return;
        auto target = self->findCharacteristic(characteristic);
        // A value is delivered only to a characteristic found on this link that is notifying. With
        // an error, the stored value is left as it was.
        if (!target || !target->isNotifying())
            return;
        if (!error)
            target->m_value = value;
        self->reportPeripheral(
            [&](PeripheralDelegate& receiver) { receiver.didUpdateValueForCharacteristic(*self, target, error); });
    });
}

void Peripheral::closeLink()
{
    for (auto& service : m_services) {
        for (auto& characteristic : service->m_characteristics)
            characteristic->m_notifying = false;
    }
    m_services.clear();
    m_linkId = 0;
    m_state = PeripheralState::Disconnected;
    m_waitingForDevice = false;
    // Clearing the queue here drops every pending answer, including those of a link that has just
    // been replaced.
    m_queue->clear();
}

void Peripheral::discoverServices(const std::optional<std::vector<Uuid>>& serviceUuids)
{
    if (!isUsable("service discovery"))
        return;
    std::weak_ptr<Peripheral> weakSelf = weak_from_this();
    auto link = m_linkId;
    // The step checks the link again when it runs, because the request was only checked when it
    // was made.
    enqueue([weakSelf, link, serviceUuids] {
        auto self = weakSelf.lock();
        if (!self || !self->onLink(link))
            return;
        auto& device = *self->m_device;
        if (SimulatedPeripheral::takeFault(device.m_failServiceDiscovery)) {
            self->reportPeripheral([&](PeripheralDelegate& receiver) {
                receiver.didDiscoverServices(*self, Error { Error::Unknown, "Service discovery failed" });
            });
            return;
        }
        std::vector<std::shared_ptr<Service>> services;
        // The result follows the device's order. Service objects already known are kept even when
        // the new filter leaves them out, new ones are added only when listed, and services the
        // device no longer offers are dropped. Example: known A, offered A, B and C, filter C
        // gives A and C.
        for (auto& offered : device.services()) {
            auto known = std::find_if(self->m_services.begin(), self->m_services.end(),
                [&](auto& service) { return service->uuid() == offered.uuid; });
            if (known != self->m_services.end())
                services.push_back(*known);
            else if (listed(serviceUuids, offered.uuid))
                services.push_back(std::make_shared<Service>(weakSelf, offered.uuid));
        }
        self->m_services = std::move(services);
        self->reportPeripheral(
            [&](PeripheralDelegate& receiver) { receiver.didDiscoverServices(*self, std::nullopt); });
    });
}

void Peripheral::discoverCharacteristics(
    const std::optional<std::vector<Uuid>>& characteristicUuids, const std::shared_ptr<Service>& service)
{
    if (!isUsable("characteristic discovery"))
        return;
    if (!ownsService(service)) {
        foundation::Log::warning("Peripheral: characteristic discovery ignored, the service is not this link's");
        return;
    }
    std::weak_ptr<Peripheral> weakSelf = weak_from_this();
    auto link = m_linkId;
    enqueue([weakSelf, link, characteristicUuids, service] {
        auto self = weakSelf.lock();
        // ownsService is checked again because a service rediscovery in between may have dropped
        // this service.
        if (!self || !self->onLink(link) || !self->ownsService(service))
            return;
        auto& device = *self->m_device;
        if (SimulatedPeripheral::takeFault(device.m_failCharacteristicDiscovery)) {
            self->reportPeripheral([&](PeripheralDelegate& receiver) {
                receiver.didDiscoverCharacteristicsForService(
                    *self, service, Error { Error::Unknown, "Characteristic discovery failed" });
            });
            return;
        }
        auto offered = std::find_if(device.services().begin(), device.services().end(),
            [&](auto& candidate) { return candidate.uuid == service->uuid(); });
        std::vector<std::shared_ptr<Characteristic>> characteristics;
        // When the device no longer offers the service, its characteristics become empty and
        // success is still reported.
        if (offered != device.services().end()) {
            for (auto& declared : offered->characteristics) {
                auto& held = service->m_characteristics;
                auto known = std::find_if(held.begin(), held.end(),
                    [&](auto& characteristic) { return characteristic->uuid() == declared.uuid; });
                if (known != held.end())
                    characteristics.push_back(*known);
                else if (listed(characteristicUuids, declared.uuid))
                    characteristics.push_back(
                        std::make_shared<Characteristic>(service, declared.uuid, declared.properties));
            }
        }
        service->m_characteristics = std::move(characteristics);
        self->reportPeripheral([&](PeripheralDelegate& receiver) {
            receiver.didDiscoverCharacteristicsForService(*self, service, std::nullopt);
        });
    });
}

void Peripheral::readValueForCharacteristic(const std::shared_ptr<Characteristic>& characteristic)
{
    if (!isUsable("read"))
        return;
    if (!ownsCharacteristic(characteristic)) {
        foundation::Log::warning("Peripheral: read ignored, the characteristic is not this link's");
        return;
    }
    std::weak_ptr<Peripheral> weakSelf = weak_from_this();
    auto link = m_linkId;
    enqueue([weakSelf, link, characteristic] {
        auto self = weakSelf.lock();
        if (!self || !self->onLink(link))
            return;
        // The permission is checked in the queued step, so a refusal arrives after the latency, as
        // an answer from the device would.
        if (!(characteristic->properties() & CharacteristicProperty::Read)) {
            self->reportPeripheral([&](PeripheralDelegate& receiver) {
                receiver.didUpdateValueForCharacteristic(
                    *self, characteristic, Error { Error::AttributeReadNotPermitted, "Reading is not permitted" });
            });
            return;
        }
        auto value = self->m_device->didRead(link, characteristic->uuid());
        // The device's didRead may end the link, and a value read on a closed link is not stored
        // or reported.
        if (!self->onLink(link))
            return;
        characteristic->m_value = std::move(value);
        self->reportPeripheral([&](PeripheralDelegate& receiver) {
            receiver.didUpdateValueForCharacteristic(*self, characteristic, std::nullopt);
        });
    });
}

void Peripheral::writeValue(
    const std::vector<uint8_t>& data, const std::shared_ptr<Characteristic>& characteristic, WriteType type)
{
    if (!isUsable("write"))
        return;
    if (!ownsCharacteristic(characteristic)) {
        foundation::Log::warning("Peripheral: write ignored, the characteristic is not this link's");
        return;
    }
    std::weak_ptr<Peripheral> weakSelf = weak_from_this();
    auto link = m_linkId;
    enqueue([weakSelf, link, characteristic, data, type] {
        auto self = weakSelf.lock();
        if (!self || !self->onLink(link))
            return;
        // A write needs the property bit that matches its type. A refused write without response
        // is only logged, because that type has no answer callback.
        uint8_t needed = type == WriteType::WithResponse ? CharacteristicProperty::Write
                                                         : CharacteristicProperty::WriteWithoutResponse;
        if (!(characteristic->properties() & needed)) {
            if (type == WriteType::WithResponse) {
                self->reportPeripheral([&](PeripheralDelegate& receiver) {
                    receiver.didWriteValueForCharacteristic(
                        *self, characteristic, Error { Error::AttributeWriteNotPermitted, "Writing is not permitted" });
                });
            } else {
                foundation::Log::warning("Peripheral: write without response dropped, the characteristic does not "
                                         "allow it");
            }
            return;
        }
        self->m_device->didWrite(link, characteristic->uuid(), data, type);
        // Only a write with response is answered, and only while the link survived the device's
        // didWrite.
        if (type == WriteType::WithResponse && self->onLink(link)) {
            self->reportPeripheral([&](PeripheralDelegate& receiver) {
                receiver.didWriteValueForCharacteristic(*self, characteristic, std::nullopt);
            });
        }
    });
}

void Peripheral::setNotifyValue(bool enabled, const std::shared_ptr<Characteristic>& characteristic)
{
    if (!isUsable("notification set-up"))
        return;
    if (!ownsCharacteristic(characteristic)) {
        foundation::Log::warning("Peripheral: notification set-up ignored, the characteristic is not this link's");
        return;
    }
    std::weak_ptr<Peripheral> weakSelf = weak_from_this();
    auto link = m_linkId;
    enqueue([weakSelf, link, characteristic, enabled] {
        auto self = weakSelf.lock();
        if (!self || !self->onLink(link))
            return;
        auto& device = *self->m_device;
        std::optional<Error> error;
        // Either Notify or Indicate is enough. The fault is taken only when the property check
        // passed.
        if (!(characteristic->properties() & (CharacteristicProperty::Notify | CharacteristicProperty::Indicate)))
            error = Error { Error::AttributeRequestNotSupported, "The characteristic does not notify" };
        else if (SimulatedPeripheral::takeFault(device.m_failNotificationState))
            error = Error { Error::AttributeUnlikely, "The notification set-up failed" };
        if (error) {
            self->reportPeripheral([&](PeripheralDelegate& receiver) {
                receiver.didUpdateNotificationStateForCharacteristic(*self, characteristic, error);
            });
            return;
        }
        // Asking for the state that is already set changes nothing and gets no callback.
        if (characteristic->m_notifying == enabled)
            return;
        characteristic->m_notifying = enabled;
        // onLink has just confirmed that this link exists on the device, so operator[] finds an
        // entry rather than creating one.
        auto& subscribed = device.m_links[link].subscribed;
        if (enabled)
            subscribed.insert(characteristic->uuid());
        else
            subscribed.erase(characteristic->uuid());
        self->reportPeripheral([&](PeripheralDelegate& receiver) {
            receiver.didUpdateNotificationStateForCharacteristic(*self, characteristic, std::nullopt);
        });
        // The delegate may have ended the link during its callback, and the device hears of the
        // subscription only on a live link.
        if (self->onLink(link))
            device.didSubscribe(link, characteristic->uuid(), enabled);
    });
}

}
