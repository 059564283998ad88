/*
 * Builds one order detail by handing the same whole record to the base model, its goods part, its
 * user info and its pay info.
 */
#include "orders/records/CommodityOrderDetailModel.h"

void CommodityOrderDetailModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    orderBase.initWithDictionary(record);
    userInfo.initWithDictionary(record);
    payInfo.initWithDictionary(record);
}
