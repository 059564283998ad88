#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One service type of the estate's repair and complaint posts. A top-level type has an empty parentId;
// a sub-type names its parent's serviceId.
class PostItRepairCategoryModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> serviceId;
    std::optional<std::string> serviceName;
    std::optional<std::string> serviceCode;
    std::optional<std::string> serviceLogoUrl;
    std::optional<std::string> parentId;
};
