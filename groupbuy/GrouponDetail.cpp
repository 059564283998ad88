/*
 * Fills a fuller deal record from a reply record, field by field. Each field takes the value under
 * the key of its own name, after the base model has read its own part of the record.
 */
#include "groupbuy/GrouponDetail.h"

void GrouponDetail::initWithDictionary(const Record& record)
{
    // The base class reads its part first, so the fields below are set on top of it.
    BaseModel::initWithDictionary(record);
    goodsId = valueFor(record, "goodsId");
    goodsName = valueFor(record, "goodsName");
    goodsPrice = valueFor(record, "goodsPrice");
    goodsActualPrice = valueFor(record, "goodsActualPrice");
    goodsUrl = valueFor(record, "goodsUrl");
    goodsDescription = valueFor(record, "goodsDescription");
    isNewGoods = valueFor(record, "isNewGoods");
    salesGoods = valueFor(record, "salesGoods");
    service = valueFor(record, "service");
    sgBrand = valueFor(record, "sgBrand");
    standardModel = valueFor(record, "standardModel");
    totalNumber = valueFor(record, "totalNumber");
    moduleType = valueFor(record, "moduleType");
    sellerId = valueFor(record, "sellerId");
    supportCoupons = valueFor(record, "supportCoupons");
    deliveryType = valueFor(record, "deliveryType");
    evaluations = valueFor(record, "evaluations");
    shopGoodsCount = valueFor(record, "shopGoodsCount");
    sellerName = valueFor(record, "sellerName");
    label = valueFor(record, "label");
}
