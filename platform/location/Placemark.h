#pragma once

#include "platform/location/Coordinate.h"

#include <optional>
#include <string>

namespace location {

// A reverse-geocoded place. Any field may be absent, as on the platform.
struct Placemark {
    Coordinate coordinate;
    std::optional<std::string> name;
    std::optional<std::string> thoroughfare;
    std::optional<std::string> subLocality;
    std::optional<std::string> locality; // the city
    std::optional<std::string> administrativeArea; // the province
    bool operator==(const Placemark&) const = default;
};

}
