#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// The detail of one house listing ("house" element of "houseDetail"). recordTypeName carries the kind code
// ("0" long-term rent, "1" short-term rent, "2" sale); picPath holds entries joined by ",", each a picture
// address followed by "|" and more text. Every field keeps its element's text; a missing element leaves it absent.
class HouseDetailModel : public BaseModel {
public:
    HouseDetailModel() = default;
    explicit HouseDetailModel(const Record& item) { HouseDetailModel::initWithDictionary(item); }

    void initWithDictionary(const Record&) override;

    std::optional<std::string> projectId;
    std::optional<std::string> recordId;
    std::optional<std::string> title;
    std::optional<std::string> projectName;
    std::optional<std::string> roomTypeName;
    std::optional<std::string> price;
    std::optional<std::string> priceType;
    std::optional<std::string> houseSize;
    std::optional<std::string> recordTypeName;
    std::optional<std::string> picPath;
    std::optional<std::string> raleaseTime;
    std::optional<std::string> orientation;
    std::optional<std::string> floor;
    std::optional<std::string> totalFloors;
    std::optional<std::string> houseTypeName;
    std::optional<std::string> buildingYears;
    std::optional<std::string> buildingAddress;
    std::optional<std::string> houseDesc;
    std::optional<std::string> houseLighting;
    std::optional<std::string> houseDecoration;
    std::optional<std::string> schoolArea;
    std::optional<std::string> advantage;
    std::optional<std::string> lookTime;
    std::optional<std::string> longitude;
    std::optional<std::string> latitude;
    std::optional<std::string> roomType;
    std::optional<std::string> orientationName;
    std::optional<std::string> propertyInhand;
    std::optional<std::string> propertyInhandeName;
    std::optional<std::string> houseType;
    std::optional<std::string> property;
    std::optional<std::string> propertyName;
    std::optional<std::string> orderId;
    std::optional<std::string> projectAdress;
    std::optional<std::string> buildNo;
    std::optional<std::string> linkPhone;
    std::optional<std::string> linkman;
    std::optional<std::string> roomNo;
};
