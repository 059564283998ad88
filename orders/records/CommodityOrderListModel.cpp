/*
 * Builds one list entry: each part reads the same whole record, then moduleType is read from it.
 */
#include "orders/records/CommodityOrderListModel.h"

void CommodityOrderListModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    orderBase.initWithDictionary(record);
    payInfo.initWithDictionary(record);
    userInfo.initWithDictionary(record);
    moduleType = valueFor(record, "moduleType");
}
