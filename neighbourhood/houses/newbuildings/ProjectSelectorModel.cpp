/*
 * Turns a project-selector XML reply into option models, one model per record, each carrying its
 * detailId and detailName. readSelectors needs a readable salesStatus array and at least one group
 * with records.
 */
#include "neighbourhood/houses/newbuildings/ProjectSelectorModel.h"

#include "app/RequestRoad.h"
#include "app/XmlReader.h"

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

std::optional<ProjectSelectorModel::Selectors> ProjectSelectorModel::readSelectors(const std::string& replyText)
{
    // When the reader gives no array, the read ends with nothing; an empty salesStatus array still
    // lets projectCategory be read.
    auto salesStatus = XmlReader::readArrayFromXML(replyText, "salesStatus");
    if (!salesStatus)
        return std::nullopt;
    Selectors selectors;
    for (auto& record : *salesStatus)
        selectors.salesStatus.emplace_back(record);
    // projectCategory is read through group, so its records come from RequestRoad's reader rather
    // than XmlReader's.
    selectors.projectCategory = group(replyText, "projectCategory");
    if (selectors.salesStatus.empty() && selectors.projectCategory.empty())
        return std::nullopt;
    return selectors;
}
