/*
 * Reads a service kind's id, name and logo address from the record's "goods" keys.
 */
#include "mall/services/ServiceList.h"

void ServiceList::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    serviceId = valueFor(record, "goodsId");
    serviceName = valueFor(record, "goodsName");
    serviceLogoUrl = valueFor(record, "goodsUrl");
}
