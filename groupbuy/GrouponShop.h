#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// A shop where the tickets of a deal can be used, from one "shop" element.
class GrouponShop : public BaseModel {
public:
    void initWithDictionary(const Record& record) override;

    std::optional<std::string> shopId;
    std::optional<std::string> shopName;
    std::optional<std::string> shopTelNo;
    std::optional<std::string> address;
};
