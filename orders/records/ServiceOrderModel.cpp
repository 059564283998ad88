/*
 * Fills the entry and each of its three parts from the same flat record.
 */
#include "orders/records/ServiceOrderModel.h"

void ServiceOrderModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    orderBase.initWithDictionary(record);
    userInfo.initWithDictionary(record);
    payInfo.initWithDictionary(record);
}
