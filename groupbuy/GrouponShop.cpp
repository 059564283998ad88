/*
 * Fills the shop's four optional fields from one record, after BaseModel::initWithDictionary has
 * run on it.
 */
#include "groupbuy/GrouponShop.h"

void GrouponShop::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    shopId = valueFor(record, "shopId");
    shopName = valueFor(record, "shopName");
    shopTelNo = valueFor(record, "shopTelNo");
    address = valueFor(record, "address");
}
