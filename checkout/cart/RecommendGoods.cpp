/*
 * Fills the base fields, then the four goods fields from the record's keys of the same name.
 */
#include "checkout/cart/RecommendGoods.h"

void RecommendGoods::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    goodsId = valueFor(record, "goodsId");
    goodsName = valueFor(record, "goodsName");
    goodsPrice = valueFor(record, "goodsPrice");
    goodsPic = valueFor(record, "goodsPic");
}
