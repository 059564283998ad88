/*
 * Fills a deal list entry from a reply record. Each field takes the value under the key of its own
 * name, after the base model's reading. The list's paging values, totalPage and hasNext, are read
 * into each entry along with the deal's own fields.
 */
#include "groupbuy/GrouponList.h"

void GrouponList::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    goodsId = valueFor(record, "goodsId");
    goodsUrl = valueFor(record, "goodsUrl");
    goodsName = valueFor(record, "goodsName");
    label = valueFor(record, "label");
    goodsPrice = valueFor(record, "goodsPrice");
    goodsActualPrice = valueFor(record, "goodsActualPrice");
    groupBuyDetail = valueFor(record, "groupBuyDetail");
    needAppointment = valueFor(record, "needAppointment");
    supportBack = valueFor(record, "supportBack");
    shopName = valueFor(record, "shopName");
    // These paging fields are read into each entry like the deal fields.
    totalPage = valueFor(record, "totalPage");
    hasNext = valueFor(record, "hasNext");
    sellerId = valueFor(record, "sellerId");
    groupBuyState = valueFor(record, "groupBuyState");
    residueStartTime = valueFor(record, "residueStartTime");
    residueEndTime = valueFor(record, "residueEndTime");
    groupBuyStartTime = valueFor(record, "groupBuyStartTime");
    groupBuyEndTime = valueFor(record, "groupBuyEndTime");
}
