#pragma once

#include "platform/ble/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace ble {

// What a device put in the advertisement that a scan reported.
struct AdvertisementData {
    std::optional<std::string> localName; // the advertised local name; absent for a nameless device
    std::vector<Uuid> serviceUuids;
    bool isConnectable { true };
};

}
