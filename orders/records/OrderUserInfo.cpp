/*
 * Fills the order's contact and delivery fields from the record, each through valueFor under the
 * key spelt like the field.
 */
#include "orders/records/OrderUserInfo.h"

void OrderUserInfo::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    address = valueFor(record, "address");
    remarks = valueFor(record, "remarks");
    linkTel = valueFor(record, "linkTel");
    linkName = valueFor(record, "linkName");
    buildingId = valueFor(record, "buildingId");
}
