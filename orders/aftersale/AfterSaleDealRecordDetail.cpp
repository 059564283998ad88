#include "orders/aftersale/AfterSaleDealRecordDetail.h"

void AfterSaleDealRecordDetail::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    afterSalesId = valueFor(record, "afterSalesId");
    operationId = valueFor(record, "operationId");
    operationName = valueFor(record, "operationName");
    operationTime = valueFor(record, "operationTime");
    attachment = valueFor(record, "attachment");
    content = valueFor(record, "content");
}
