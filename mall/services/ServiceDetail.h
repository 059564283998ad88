#pragma once

#include "app/BaseModel.h"
#include "app/CartService.h"

#include <cstdint>
#include <optional>
#include <string>

// A home service: a goods item of the service kind, from the "goods" element of "getServiceGoodModule".
// The detail page sets its id, the booking form its booking.
class ServiceDetail : public BaseModel {
public:
    std::optional<std::string> serviceName;
    std::optional<std::string> servicePrice; // a present but empty "goodsPrice" reads "0.0"
    std::optional<std::string> serviceDesc;
    std::optional<std::string> priceDesc;
    std::optional<std::string> servicePicUrl;
    std::optional<std::string> paymentType;
    std::optional<std::string> supportCoupons; // "," list of coupon kind codes
    std::optional<std::string> payService; // "先付费": paid when booked
    std::optional<std::string> serviceId;
    int64_t appointmentType { 0 };
    std::optional<std::string> serviceTime;

    void initWithDictionary(const Record&) override;
    // What the local cart keeps of the service.
    CartService cartService() const;
};
