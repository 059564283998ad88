#pragma once

#include "platform/ble/Uuid.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ble {

class Service;

// Property bits of a characteristic, as the device declares them.
namespace CharacteristicProperty {
    constexpr uint8_t Broadcast = 0x01;
    constexpr uint8_t Read = 0x02;
    constexpr uint8_t WriteWithoutResponse = 0x04;
    constexpr uint8_t Write = 0x08;
    constexpr uint8_t Notify = 0x10;
    constexpr uint8_t Indicate = 0x20;
}

enum class WriteType { WithResponse, WithoutResponse };

// One characteristic of a discovered service, as the central sees it: its value is the last one read or
// notified on this link (empty before).
class Characteristic {
public:
    Characteristic(std::weak_ptr<Service> service, Uuid uuid, uint8_t properties)
        : m_service { std::move(service) }
        , m_uuid { std::move(uuid) }
        , m_properties { properties }
    {
    }

    const Uuid& uuid() const { return m_uuid; }
    uint8_t properties() const { return m_properties; }
    std::shared_ptr<Service> service() const { return m_service.lock(); }
    const std::vector<uint8_t>& value() const { return m_value; }
    bool isNotifying() const { return m_notifying; }

private:
    friend class Peripheral;
    std::weak_ptr<Service> m_service;
    Uuid m_uuid;
    uint8_t m_properties { 0 };
    std::vector<uint8_t> m_value;
    bool m_notifying { false };
};

}
