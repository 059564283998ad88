#pragma once

#include "platform/ble/Characteristic.h"
#include "platform/ble/Uuid.h"

#include <memory>
#include <vector>

namespace ble {

class Peripheral;

// One discovered service of a peripheral; its characteristics are there once they have been discovered,
// in the device's order.
class Service {
public:
    Service(std::weak_ptr<Peripheral> peripheral, Uuid uuid)
        : m_peripheral { std::move(peripheral) }
        , m_uuid { std::move(uuid) }
    {
    }

    const Uuid& uuid() const { return m_uuid; }
    std::shared_ptr<Peripheral> peripheral() const { return m_peripheral.lock(); }
    const std::vector<std::shared_ptr<Characteristic>>& characteristics() const { return m_characteristics; }

private:
    friend class Peripheral;
    std::weak_ptr<Peripheral> m_peripheral;
    Uuid m_uuid;
    std::vector<std::shared_ptr<Characteristic>> m_characteristics;
};

}
