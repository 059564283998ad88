#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One listing of a house list ("house" elements of "houseList" and of the resident's own listings).
// recordType: "0" long-term rent, "1" short-term rent, "2" sale; priceType: "2" per month (or the sale
// price), "1" per day. Every field keeps its element's text; a missing element leaves it absent.
class HouseListModel : public BaseModel {
public:
    HouseListModel() = default;
    explicit HouseListModel(const Record& item) { HouseListModel::initWithDictionary(item); }

    void initWithDictionary(const Record&) override;

    // A picture text as the records keep it: the server ends its lists with a ",", which is dropped; any
    // other text stays whole.
    static std::optional<std::string> trimmedPicPath(const std::optional<std::string>& text);

    std::optional<std::string> recordId;
    std::optional<std::string> projectName;
    std::optional<std::string> areaName;
    std::optional<std::string> title;
    std::optional<std::string> picPath;
    std::optional<std::string> price;
    std::optional<std::string> roomTypeName;
    std::optional<std::string> propertyInhandeName;
    std::optional<std::string> houseSize;
    std::optional<std::string> recordType;
    std::optional<std::string> priceType;
    // "0": the owner may still edit the listing; other values are the server's.
    std::optional<std::string> state;
    // The key is spelled "raleaseTime".
    std::optional<std::string> raleaseTime;
};
