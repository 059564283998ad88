#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <vector>

// The detail of one repair or complaint post.
class OrderPostRepair : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    // The picture paths of filePath, split at ","; empty pieces are left out.
    std::vector<std::string> photoPaths() const;

    std::optional<std::string> address;
    std::optional<std::string> createDate;
    std::optional<std::string> linkName;
    std::optional<std::string> linkTel;
    std::optional<std::string> orderId;
    std::optional<std::string> orderNum;
    std::optional<std::string> serviceId;
    std::optional<std::string> serviceName;
    // Sent as "state".
    std::optional<std::string> statu;
    std::optional<std::string> stateId;
    std::optional<std::string> type;
    std::optional<std::string> userId;
    std::optional<std::string> filePath;
};
