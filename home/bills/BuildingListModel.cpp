/*
 * Fills a house model from one record: the base model reads the record first, then each field
 * takes the value under its own key.
 */
#include "home/bills/BuildingListModel.h"

void BuildingListModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    buildingId = valueFor(record, "buildingId");
    address = valueFor(record, "address");
    houseId = valueFor(record, "houseId");
    location = valueFor(record, "location");
    buildAddress = valueFor(record, "buildAddress");
    isDefault = valueFor(record, "isDefault");
    authType = valueFor(record, "authType");
}
