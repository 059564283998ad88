/*
 * Holds a home-service order's fields as optional text, filled by initWithDictionary from one flat
 * record.
 */
#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// A home-service order. Its "materials" is a plain description of the service, never parsed.
class ServiceOrderBaseModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> userId;
    // The name matches the record key "appointmenTime" read in initWithDictionary, so both must
    // change together.
    std::optional<std::string> appointmenTime;
    std::optional<std::string> createDate;
    std::optional<std::string> filePath;
    std::optional<std::string> type;
    std::optional<std::string> serviceId;
    std::optional<std::string> orderId;
    std::optional<std::string> orderNum;
    std::optional<std::string> price;
    std::optional<std::string> materials;
    std::optional<std::string> state;
    std::optional<std::string> stateId;
    std::optional<std::string> serviceName;
    std::optional<std::string> reviews;
};
