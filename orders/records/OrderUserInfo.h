#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// The contact and delivery part of an order.
class OrderUserInfo : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> address;
    std::optional<std::string> remarks;
    std::optional<std::string> linkTel;
    std::optional<std::string> linkName;
    std::optional<std::string> buildingId;
};
