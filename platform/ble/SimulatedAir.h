#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ble {

class SimulatedPeripheral;
struct CentralCore;

// The radio space that every CentralManager of the process hears: the simulated devices in it, door controllers
// and noise devices alike. Tests set it up before they create the code under test's central and call reset()
// between cases; the demo fills it at start-up. Use on the main thread only.
class SimulatedAir {
public:
    static SimulatedAir& shared();

    // A device added while a central scans is heard by that scan.
    void add(std::shared_ptr<SimulatedPeripheral> device);
    // Drops the device's links (the centrals hear a time-out) and takes it out of the air.
    void remove(const std::shared_ptr<SimulatedPeripheral>& device);
    // Takes every device out; their links end without a report.
    void reset();

    const std::vector<std::shared_ptr<SimulatedPeripheral>>& devices() const { return m_devices; }
    // The first device advertising exactly that local name.
    std::shared_ptr<SimulatedPeripheral> find(const std::string& localName) const;

private:
    friend class CentralManager;
    friend class SimulatedPeripheral;
    SimulatedAir() = default;

    // A device came into the air or into range: scanning centrals hear it.
    void announce(const std::shared_ptr<SimulatedPeripheral>& device);
    void attach(CentralCore* central);
    void detach(CentralCore* central);

    std::vector<std::shared_ptr<SimulatedPeripheral>> m_devices;
    std::vector<CentralCore*> m_centrals;
};

}
