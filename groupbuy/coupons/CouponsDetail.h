#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// A coupon batch: its title and directions of use, its rule, and how many were generated, by whom and when.
// Each field is read from the reply key of its own name.
class CouponsDetail : public BaseModel {
public:
    void initWithDictionary(const Record& record) override;

    std::optional<std::string> batchNumber;
    std::optional<std::string> buyNumber;
    std::optional<std::string> conditionsPrice;
    std::optional<std::string> couponsCode;
    std::optional<std::string> cpTitle;
    std::optional<std::string> cpType;
    std::optional<std::string> createDate;
    std::optional<std::string> creator;
    std::optional<std::string> generateNumber;
    std::optional<std::string> preferentialPrice;
    std::optional<std::string> sellerId;
    std::optional<std::string> useDirections;
};
