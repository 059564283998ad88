#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// A house as the charge system knows it ("building" elements). Every field keeps its element's text; a
// missing element leaves it absent.
class BuildingListModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> buildingId;
    std::optional<std::string> address;
    std::optional<std::string> houseId;
    std::optional<std::string> location;
    std::optional<std::string> buildAddress;
    std::optional<std::string> isDefault;
    std::optional<std::string> authType;
};
