#pragma once

namespace location {

// A position in degrees (WGS 84).
struct Coordinate {
    double latitude { 0 };
    double longitude { 0 };
    bool operator==(const Coordinate&) const = default;
};

// Great-circle distance in metres.
double distanceInMetres(const Coordinate& a, const Coordinate& b);

}
