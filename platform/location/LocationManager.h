#pragma once

#include "platform/location/Coordinate.h"
#include "platform/location/LocationError.h"
#include "platform/location/LocationManagerDelegate.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace location {

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, AuthorizedAlways, AuthorizedWhenInUse };

// The location client. The simulated device is where the last deliverLocation put it, else at the setting
// "demo_location" ("lat,lon"); a manager that starts updating hears that fix, and every updating manager
// hears each later one, on the main run loop. Permission comes from the setting "location_authorization"
// ("when_in_use" by default, "always", "denied", "restricted", "not_determined"; a request answers
// "not_determined" with when-in-use) and location services from "location_services" (default on).
// Used on the main thread only.
class LocationManager {
public:
    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { m_delegate = std::move(delegate); }
    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDesiredAccuracy(double metres) { m_desiredAccuracy = metres; }
    // A fix closer than this to the last one this manager reported is not reported; 0 reports all.
    double distanceFilter() const { return m_distanceFilter; }
    void setDistanceFilter(double metres) { m_distanceFilter = metres; }

    void requestWhenInUseAuthorization();
    void requestAlwaysAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return m_updating; }
    // The last fix reported to this manager.
    std::optional<Coordinate> location() const { return m_location; }

    static bool locationServicesEnabled();
    static AuthorizationStatus authorizationStatus();

    // The simulated device, for tests and the demo.
    static void deliverLocation(double latitude, double longitude);
    static void deliverError(const LocationError& error);
    static std::optional<Coordinate> currentLocation();
    static void setAuthorizationStatus(std::optional<AuthorizationStatus> status);
    static void reset();

private:
    void report(const Coordinate& fix);
    void fail(const LocationError& error);
    void requestAuthorization(AuthorizationStatus granted);
    static LocationManager* find(uint64_t id);

    uint64_t m_id { 0 };
    std::weak_ptr<LocationManagerDelegate> m_delegate;
    double m_desiredAccuracy { 100 };
    double m_distanceFilter { 0 };
    bool m_updating { false };
    std::optional<Coordinate> m_location;
};

}
