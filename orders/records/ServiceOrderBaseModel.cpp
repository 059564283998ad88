/*
 * Reads a home-service order from a flat record. The base part is read first, then each field
 * through valueFor under a key spelt exactly like the field, so renaming a field means renaming
 * its key.
 */
#include "orders/records/ServiceOrderBaseModel.h"

void ServiceOrderBaseModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    userId = valueFor(record, "userId");
    appointmenTime = valueFor(record, "appointmenTime");
    createDate = valueFor(record, "createDate");
    filePath = valueFor(record, "filePath");
    type = valueFor(record, "type");
    serviceId = valueFor(record, "serviceId");
    orderId = valueFor(record, "orderId");
    orderNum = valueFor(record, "orderNum");
    price = valueFor(record, "price");
    materials = valueFor(record, "materials");
    state = valueFor(record, "state");
    stateId = valueFor(record, "stateId");
    serviceName = valueFor(record, "serviceName");
    reviews = valueFor(record, "reviews");
}
