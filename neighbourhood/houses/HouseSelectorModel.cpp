/*
 * Turns house-selector replies into options. The base model reads each record first, then the
 * option's id and name. group uses RequestRoad's reader and returns no options for an absent or
 * empty text. readGroups uses XmlReader and returns one group per named element.
 */
#include "neighbourhood/houses/HouseSelectorModel.h"

#include "app/RequestRoad.h"
#include "app/XmlReader.h"

void HouseSelectorModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    detailId = valueFor(record, "detailId");
    detailName = valueFor(record, "detailName");
}

std::vector<HouseSelectorModel> HouseSelectorModel::group(
    const std::optional<std::string>& replyText, const std::string& element)
{
    std::vector<HouseSelectorModel> options;
    if (!replyText || replyText->empty())
        return options;
    for (auto& record : RequestRoad::getArrayFromXML(replyText, element))
        options.emplace_back(record);
    return options;
}

std::optional<HouseSelectorModel::Groups> HouseSelectorModel::readGroups(
    const std::string& replyText, const std::vector<std::string>& elements)
{
    Groups groups;
    bool any = false;
    for (auto& element : elements) {
        auto records = XmlReader::readArrayFromXML(replyText, element);
        // If one element cannot be read, the whole reply is refused; partial groups are never
        // returned.
        if (!records)
            return std::nullopt;
        auto& options = groups.emplace_back();
        for (auto& record : *records)
            options.emplace_back(record);
        // For roomType with 0 records and orientation with 3, the result is {[], [3 options]};
        // with 0 and 0 it is nothing.
        any = any || !options.empty();
    }
    if (!any)
        return std::nullopt;
    return groups;
}
