#include "neighbourhood/houses/newbuildings/ProjectSelectorModel.h"

#include "app/RequestRoad.h"

void ProjectSelectorModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    detailId = valueFor(record, "detailId");
    detailName = valueFor(record, "detailName");
}

std::vector<ProjectSelectorModel> ProjectSelectorModel::group(
    const std::optional<std::string>& replyText, const std::string& element)
{
    std::vector<ProjectSelectorModel> options;
    if (!replyText || replyText->empty())
        return options;
    for (auto& record : RequestRoad::getArrayFromXML(replyText, element))
        options.emplace_back(record);
    return options;
}
