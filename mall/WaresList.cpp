/*
 * Reads one goods list entry from a reply record and keeps each value as the text it arrived as.
 */
#include "mall/WaresList.h"

void WaresList::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    goodsId = valueFor(record, "goodsId");
    goodsName = valueFor(record, "goodsName");
    goodsPrice = valueFor(record, "goodsPrice");
    goodsActualPrice = valueFor(record, "goodsActualPrice");
    goodsUrl = valueFor(record, "goodsUrl");
    goodsDescription = valueFor(record, "goodsDescription");
    limitStartTime = valueFor(record, "limitStartTime");
    limitEndTime = valueFor(record, "limitEndTime");
    currTime = valueFor(record, "currTime");
    currPage = valueFor(record, "currPage");
    pageSize = valueFor(record, "pageSize");
    totalPage = valueFor(record, "totalPage");
    hasNext = valueFor(record, "hasNext");
    sellerId = valueFor(record, "sellerId");
    totalNumber = valueFor(record, "totalNumber");
    isNewGoods = valueFor(record, "newGoods");
    isSalesGoods = valueFor(record, "salesGoods");
    sellerName = valueFor(record, "sellerName");
    shopGoodsCount = valueFor(record, "shopGoodsCount");
    sgBrand = valueFor(record, "sgBrand");
    standardModel = valueFor(record, "standardModel");
    supportCoupons = valueFor(record, "supportCoupons");
    deliveryType = valueFor(record, "deliveryType");
    moduleType = valueFor(record, "moduleType");
    // These three fall back to "", so callers can compare them against "1" or "0" without checking
    // for absence. A missing status reads as "" rather than "1".
    specialOfferStatus = valueFor(record, "specialOfferStatus").value_or("");
    specialOfferBuy = valueFor(record, "specialOfferBuy").value_or("");
    specialOfferPrice = valueFor(record, "specialOfferPrice").value_or("");
}
