#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One of the resident's repair and complaint posts, as the list of posts gives it.
class MyPostRepair : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    // What the list shows for a creation time: the text without its last three characters (the seconds and
    // their colon), counted as characters, not bytes. A text of three characters or fewer leaves nothing.
    static std::string shownDate(const std::string& createDate);

    std::optional<std::string> userId;
    std::optional<std::string> orderId;
    std::optional<std::string> createDate;
    std::optional<std::string> orderNum;
    std::optional<std::string> serviceName;
    std::optional<std::string> state;
    std::optional<std::string> stateId;
};
