/*
 * Keeps the process-wide list of simulated devices and the raw pointers of attached centrals.
 * Adding a new device announces it to every attached central, removing one drops its links with a
 * time-out error, and reset closes each link on both the peripheral and the device side without a
 * report.
 */
#include "platform/ble/SimulatedAir.h"

#include "platform/ble/CentralCore.h"
#include "platform/ble/Peripheral.h"
#include "platform/ble/SimulatedPeripheral.h"

#include <algorithm>

namespace ble {

SimulatedAir& SimulatedAir::shared()
{
    static SimulatedAir air;
    return air;
}

void SimulatedAir::add(std::shared_ptr<SimulatedPeripheral> device)
{
    if (!device || std::find(m_devices.begin(), m_devices.end(), device) != m_devices.end())
        return;
    m_devices.push_back(device);
    announce(device);
}

void SimulatedAir::remove(const std::shared_ptr<SimulatedPeripheral>& device)
{
    auto found = std::find(m_devices.begin(), m_devices.end(), device);
    if (found == m_devices.end())
        return;
    m_devices.erase(found);
    device->dropAll(Error { Error::ConnectionTimeout, "The connection timed out" });
}

void SimulatedAir::reset()
{
    // Clearing after the move leaves the list surely empty, since a moved-from vector is only
    // valid, not specified.
    auto devices = std::move(m_devices);
    m_devices.clear();
    for (auto& device : devices) {
        for (auto link : device->links()) {
            if (auto peripheral = device->m_links[link].peripheral.lock())
                peripheral->closeLink();
            device->closeLink(link);
        }
    }
}

std::shared_ptr<SimulatedPeripheral> SimulatedAir::find(const std::string& localName) const
{
    for (auto& device : m_devices) {
        if (device->localName() == localName)
            return device;
    }
    return nullptr;
}

void SimulatedAir::announce(const std::shared_ptr<SimulatedPeripheral>& device)
{
    // Copied so that a central that attaches or detaches while hearing the device does not disturb
    // this loop.
    auto centrals = m_centrals;
    for (auto* central : centrals)
        central->deviceAppeared(device);
}

void SimulatedAir::attach(CentralCore* central) { m_centrals.push_back(central); }

void SimulatedAir::detach(CentralCore* central) { std::erase(m_centrals, central); }

}
