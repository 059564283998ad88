#pragma once

#include "platform/location/Coordinate.h"
#include "platform/location/LocationError.h"
#include "platform/location/Placemark.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace location {

// The reverse geocoder. Answers come on the main run loop from a table that tests and the demo fill: the
// nearest entry within 500 metres of the position, else the place of the setting "demo_placemark"
// ("locality|administrativeArea|subLocality|thoroughfare|name", empty parts absent), else the error
// GeocodeFoundNoResult. A request runs to its answer even when its geocoder is gone, as the platform's does.
class Geocoder {
public:
    using Completion = std::function<void(const std::vector<Placemark>&, const std::optional<LocationError>&)>;

    Geocoder() = default;
    ~Geocoder() = default;
    Geocoder(const Geocoder&) = delete;
    Geocoder& operator=(const Geocoder&) = delete;

    void reverseGeocodeLocation(const Coordinate& coordinate, Completion completion);
    void reverseGeocodeLocation(double latitude, double longitude, Completion completion)
    {
        reverseGeocodeLocation(Coordinate { latitude, longitude }, std::move(completion));
    }
    // The pending request answers with GeocodeCanceled.
    void cancelGeocode();
    bool isGeocoding() const;

    // The table.
    static void setPlacemarks(const Coordinate& near, std::vector<Placemark> placemarks);
    static void setError(const Coordinate& near, const LocationError& error);
    // Every position asked, in order.
    static const std::vector<Coordinate>& requests();
    static void reset();

private:
    struct Request {
        bool answered { false };
        bool cancelled { false };
    };
    std::shared_ptr<Request> m_pending;
};

}
