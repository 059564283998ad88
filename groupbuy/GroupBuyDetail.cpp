/*
 * After the base class reads the record, each detail field takes whatever valueFor gives for the
 * key of the same name.
 */
#include "groupbuy/GroupBuyDetail.h"

void GroupBuyDetail::initWithDictionary(const Record& record)
{
    // The base runs first, so these assignments come after whatever it sets.
    BaseModel::initWithDictionary(record);
    goodsUrl = valueFor(record, "goodsUrl");
    goodsDescription = valueFor(record, "goodsDescription");
    goodsName = valueFor(record, "goodsName");
    goodsPrice = valueFor(record, "goodsPrice");
    groupBuyDetail = valueFor(record, "groupBuyDetail");
    label = valueFor(record, "label");
    needAppointment = valueFor(record, "needAppointment");
    supportBack = valueFor(record, "supportBack");
    shopName = valueFor(record, "shopName");
    details = valueFor(record, "details");
    goodsActualPrice = valueFor(record, "goodsActualPrice");
    groupBuyStartTime = valueFor(record, "groupBuyStartTime");
    groupBuyEndTime = valueFor(record, "groupBuyEndTime");
    // Flags such as isFavorites and supportCoupons stay as text; no conversion to bool is made
    // here.
    isFavorites = valueFor(record, "isFavorites");
    supportCoupons = valueFor(record, "supportCoupons");
    sellerId = valueFor(record, "sellerId");
}
