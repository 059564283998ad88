#pragma once

#include <string>
#include <vector>

namespace ble {

// The door controllers of the demo, from the setting "demo_door_controllers": entries separated by ";", each a
// local name, ":", and its accepted FIDs separated by ",", e.g. "BRK-Gate-A:0A1B2C3D,0A1B2C3E;BRK-Gate-B:0B000001".
// Entries that cannot be read are skipped with a warning (the FIDs themselves are never logged).
class DemoDoorControllers {
public:
    struct Entry {
        std::string localName;
        std::vector<std::string> fids;
    };
    static std::vector<Entry> parse(const std::string& text);
    // Puts one SimulatedDoorController per entry of the setting into SimulatedAir::shared(); returns how many.
    static size_t installFromSettings();
};

}
