#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One home-service kind of the more-services grid, from the "serviceType" element of "serviceTypeList".
class ServiceList : public BaseModel {
public:
    std::optional<std::string> serviceId; // "goodsId"
    std::optional<std::string> serviceName; // "goodsName"
    std::optional<std::string> serviceLogoUrl; // "goodsUrl"

    void initWithDictionary(const Record&) override;
};
