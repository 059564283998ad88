#include "neighbourhood/houses/HouseSelectorModel.h"

#include "app/RequestRoad.h"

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
