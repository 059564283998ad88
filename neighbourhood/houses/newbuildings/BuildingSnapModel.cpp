/*
 * Fills one showcase entry from a record: BaseModel reads the record first, then each of the seven
 * project fields is read by its own key through valueFor.
 */
#include "neighbourhood/houses/newbuildings/BuildingSnapModel.h"

void BuildingSnapModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    projectId = valueFor(record, "projectId");
    projectName = valueFor(record, "projectName");
    averagePrice = valueFor(record, "averagePrice");
    areaName = valueFor(record, "areaName");
    plate = valueFor(record, "plate");
    pic = valueFor(record, "pic");
    salesStatusName = valueFor(record, "salesStatusName");
}
