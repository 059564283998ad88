#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the cart add reads of a home service. The mall's service record fills one with the booking the user
// chose, so the local cart knows nothing else of the mall.
struct CartService {
    std::optional<std::string> serviceId;
    std::optional<std::string> serviceName;
    std::optional<std::string> servicePrice; // stored as both the current and the original price
    std::optional<std::string> servicePicUrl;
    int64_t appointmentType { 0 }; // 1 at once, 2 at a booked time
    std::optional<std::string> serviceTime; // "半小时内" or "yyyy-MM-dd HH:mm"
};
