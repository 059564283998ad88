/*
 * Fills the base fields from the record, then the reason's id and name.
 */
#include "orders/aftersale/AfterSalesReason.h"

void AfterSalesReason::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    afterSalesReasonId = valueFor(record, "afterSalesReasonId");
    afterSalesReasonName = valueFor(record, "afterSalesReasonName");
}
