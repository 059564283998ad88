#pragma once

#include <optional>
#include <string>
#include <utility>

// A named point for the map page.
class AddressModel {
public:
    AddressModel() = default;
    AddressModel(double latitude, double longitude, std::string addrName)
        : latitude(latitude)
        , longitude(longitude)
        , addrName(std::move(addrName))
    {
    }

    // The point of two coordinate texts in decimal degrees; none when either is missing, is no number, or
    // lies beyond ±90 (latitude) or ±180 (longitude), so that a broken record never becomes a point at 0,0.
    static std::optional<AddressModel> fromTexts(const std::optional<std::string>& latitude,
        const std::optional<std::string>& longitude, const std::string& addrName);

    double latitude { 0 };
    double longitude { 0 };
    std::string addrName;
};
