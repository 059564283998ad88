#pragma once

#include "platform/ble/Error.h"

#include <memory>
#include <optional>

namespace ble {

class Characteristic;
class Peripheral;
class Service;

// The receiver of a peripheral's answers; every call arrives on the main run loop, in the order the requests
// were made on the link (device-sent values in the order the device sent them).
class PeripheralDelegate {
public:
    virtual ~PeripheralDelegate() = default;
    virtual void didDiscoverServices(Peripheral&, const std::optional<Error>&) { }
    virtual void didDiscoverCharacteristicsForService(
        Peripheral&, const std::shared_ptr<Service>&, const std::optional<Error>&)
    {
    }
    virtual void didUpdateNotificationStateForCharacteristic(
        Peripheral&, const std::shared_ptr<Characteristic>&, const std::optional<Error>&)
    {
    }
    // A read's answer or a notified value; the characteristic's value() holds it (unchanged on error).
    virtual void didUpdateValueForCharacteristic(
        Peripheral&, const std::shared_ptr<Characteristic>&, const std::optional<Error>&)
    {
    }
    // Only for writes with response.
    virtual void didWriteValueForCharacteristic(
        Peripheral&, const std::shared_ptr<Characteristic>&, const std::optional<Error>&)
    {
    }
};

}
