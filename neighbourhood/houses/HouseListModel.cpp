/*
 * Reads one house-list row from a record field by field through valueFor, and normalises the
 * picture text with trimmedPicPath, which the detail model also uses.
 */
#include "neighbourhood/houses/HouseListModel.h"

void HouseListModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    recordId = valueFor(record, "recordId");
    projectName = valueFor(record, "projectName");
    areaName = valueFor(record, "areaName");
    title = valueFor(record, "title");
    picPath = trimmedPicPath(valueFor(record, "picPath"));
    price = valueFor(record, "price");
    roomTypeName = valueFor(record, "roomTypeName");
    propertyInhandeName = valueFor(record, "propertyInhandeName");
    houseSize = valueFor(record, "houseSize");
    recordType = valueFor(record, "recordType");
    priceType = valueFor(record, "priceType");
    state = valueFor(record, "state");
    raleaseTime = valueFor(record, "raleaseTime");
}

std::optional<std::string> HouseListModel::trimmedPicPath(const std::optional<std::string>& text)
{
    // "a,b," becomes "a,b"; "," alone (size 1), "a,b" and an absent value come back unchanged.
    if (!text || text->size() < 2 || text->back() != ',')
        return text;
    return text->substr(0, text->size() - 1);
}
