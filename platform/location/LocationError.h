#pragma once

#include <string>

namespace location {

// Why a location or geocoding request gave no answer, numbered as on the platform.
struct LocationError {
    enum Code {
        LocationUnknown = 0,
        Denied = 1,
        Network = 2,
        GeocodeFoundNoResult = 8,
        GeocodeCanceled = 10,
    };
    int code { LocationUnknown };
    std::string message;
    bool operator==(const LocationError&) const = default;
};

}
