/*
 * Computes the great-circle distance with the haversine formula on a sphere of the Earth's mean
 * radius.
 */
#include "platform/location/Coordinate.h"

#include <cmath>
#include <numbers>

namespace location {

double distanceInMetres(const Coordinate& a, const Coordinate& b)
{
    constexpr double earthRadius = 6371000;
    auto radians = [](double degrees) { return degrees * std::numbers::pi / 180; };
    double dLatitude = radians(b.latitude - a.latitude);
    double dLongitude = radians(b.longitude - a.longitude);
    double h = std::sin(dLatitude / 2) * std::sin(dLatitude / 2)
        + std::cos(radians(a.latitude)) * std::cos(radians(b.latitude)) * std::sin(dLongitude / 2)
            * std::sin(dLongitude / 2);
    // The clamp keeps rounding from pushing nearly antipodal points past asin's domain. (0,0) to
    // (0,1) gives about 111 195 m.
    return 2 * earthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

}
