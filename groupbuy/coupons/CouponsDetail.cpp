/*
 * Fills a coupon batch from one reply record: the base fields first, then each of its twelve
 * optional strings from the key of the same name.
 */
#include "groupbuy/coupons/CouponsDetail.h"

void CouponsDetail::initWithDictionary(const Record& record)
{
    // The base class reads its own fields first; the fields below come after it.
    BaseModel::initWithDictionary(record);
    batchNumber = valueFor(record, "batchNumber");
    buyNumber = valueFor(record, "buyNumber");
    conditionsPrice = valueFor(record, "conditionsPrice");
    couponsCode = valueFor(record, "couponsCode");
    cpTitle = valueFor(record, "cpTitle");
    cpType = valueFor(record, "cpType");
    createDate = valueFor(record, "createDate");
    creator = valueFor(record, "creator");
    generateNumber = valueFor(record, "generateNumber");
    preferentialPrice = valueFor(record, "preferentialPrice");
    sellerId = valueFor(record, "sellerId");
    useDirections = valueFor(record, "useDirections");
}
