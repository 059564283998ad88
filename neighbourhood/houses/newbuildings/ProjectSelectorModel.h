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

    // The two groups of a "projectSelector" reply; nothing when the reply is no XML document or holds neither
    // group, for such a reply says nothing of the options.
    struct Selectors {
        std::vector<ProjectSelectorModel> salesStatus;
        std::vector<ProjectSelectorModel> projectCategory;
    };
    static std::optional<Selectors> readSelectors(const std::string& replyText);

    std::optional<std::string> detailId;
    std::optional<std::string> detailName;
};
