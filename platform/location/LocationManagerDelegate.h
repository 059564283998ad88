#pragma once

#include "platform/location/Coordinate.h"
#include "platform/location/LocationError.h"

namespace location {

class LocationManager;
enum class AuthorizationStatus;

// The receiver of a location manager's fixes; every call arrives on the main run loop.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didUpdateLocation(LocationManager&, const Coordinate&) { }
    virtual void didFailWithError(LocationManager&, const LocationError&) { }
    virtual void didChangeAuthorizationStatus(LocationManager&, AuthorizationStatus) { }
};

}
