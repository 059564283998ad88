#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// The payment part of an order.
class OrderPayInfo : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> ifPay; // "0" not paid, anything else paid
    std::optional<std::string> payment; // "0" online, "1" on delivery / after the service
    std::optional<std::string> money; // amount due, yuan
    std::optional<std::string> asState; // after-sale state "0" to "5"
    std::optional<std::string> couponsId;
    std::optional<std::string> couponsMoney;
    std::optional<std::string> cpType;
};
