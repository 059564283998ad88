/*
 * Fills a favourite from a record: the base model's fields first, then the four goods fields
 * through valueFor.
 */
#include "account/Favorite.h"

void Favorite::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    m_goodsId = valueFor(record, "goodsId");
    m_goodsName = valueFor(record, "goodsName");
    m_picUrl = valueFor(record, "picUrl");
    m_salePrice = valueFor(record, "salePrice");
}
