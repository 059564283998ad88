#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <vector>

// One option of the project selector ("salesStatus" and "projectCategory" elements of "projectSelector").
class ProjectSelectorModel : public BaseModel {
public:
    ProjectSelectorModel() = default;
    explicit ProjectSelectorModel(const Record& item) { ProjectSelectorModel::initWithDictionary(item); }

    void initWithDictionary(const Record&) override;

    // Every element of the group, in document order; none for an empty or unreadable text.
    static std::vector<ProjectSelectorModel> group(const std::optional<std::string>& replyText, const std::string& element);

    std::optional<std::string> detailId;
    std::optional<std::string> detailName;
};
