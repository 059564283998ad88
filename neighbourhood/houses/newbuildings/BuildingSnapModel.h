/*
 * Declares the summary of one project in the showcase list. The list page builds one per record
 * and passes it to the row cell for display. Tapping the row hands the entry's projectId to the
 * detail page.
 */
#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One new-building project of the showcase list ("project" elements of "projectShowList").
class BuildingSnapModel : public BaseModel {
public:
    BuildingSnapModel() = default;
    explicit BuildingSnapModel(const Record& item) { BuildingSnapModel::initWithDictionary(item); }

    void initWithDictionary(const Record&) override;

    std::optional<std::string> projectId;
    std::optional<std::string> projectName;
    std::optional<std::string> averagePrice;
    std::optional<std::string> areaName;
    std::optional<std::string> plate;
    std::optional<std::string> pic;
    std::optional<std::string> salesStatusName;
};
