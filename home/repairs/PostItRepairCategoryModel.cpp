/*
 * Copies one service type's fields from a server record by their server keys, after the base model
 * has read the record.
 */
#include "home/repairs/PostItRepairCategoryModel.h"

void PostItRepairCategoryModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    serviceId = valueFor(record, "serviceId");
    serviceName = valueFor(record, "serviceName");
    serviceCode = valueFor(record, "serviceCode");
    serviceLogoUrl = valueFor(record, "serviceLogoUrl");
    parentId = valueFor(record, "parentId");
}
