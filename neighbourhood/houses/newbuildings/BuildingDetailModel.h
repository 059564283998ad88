/*
 * Holds the full detail of one new-building project as optional strings, filled from one record
 * through the override of BaseModel's initWithDictionary. The info page builds one from each
 * "project" record it receives. It then spreads the fields over its header labels, its two fact
 * sections and its picture and floor-plan strips.
 */
#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// The detail of one new-building project ("project" element of "projectShowDetail"). picPath and apartments
// are entries joined by ",".
class BuildingDetailModel : public BaseModel {
public:
    BuildingDetailModel() = default;
    // Calls this class's own initWithDictionary by its qualified name, so the record is read at
    // construction.
    explicit BuildingDetailModel(const Record& item) { BuildingDetailModel::initWithDictionary(item); }

    void initWithDictionary(const Record&) override;

    std::optional<std::string> projectName;
    std::optional<std::string> averagePrice;
    std::optional<std::string> houseSize;
    std::optional<std::string> salesStatusName;
    std::optional<std::string> discount;
    std::optional<std::string> openTime;
    std::optional<std::string> tradeTime;
    std::optional<std::string> address;
    std::optional<std::string> buildingType;
    std::optional<std::string> propertyType;
    std::optional<std::string> decorationStandard;
    std::optional<std::string> propertyRight;
    std::optional<std::string> aroundConfig;
    std::optional<std::string> floorAreaRatio;
    std::optional<std::string> greeningRate;
    std::optional<std::string> planningUsers;
    std::optional<std::string> floorCondition;
    std::optional<std::string> landArea;
    std::optional<std::string> buildCountArea;
    std::optional<std::string> projectSchedule;
    std::optional<std::string> propertyCost;
    std::optional<std::string> propertyEnterprise;
    std::optional<std::string> projectDeveloper;
    std::optional<std::string> projectInvestors;
    std::optional<std::string> salesAddr;
    // The info page splits this on "," into picture paths; an unset or empty value gives no
    // pictures.
    std::optional<std::string> picPath;
    // The info page reads each comma-separated entry as a picture path, then "|", then a name; an
    // entry without "|" is all path, with an empty name.
    std::optional<std::string> apartments;
};
