#include "orders/aftersale/AfterSaleDetail.h"

void AfterSaleDetail::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    afterSalesId = valueFor(record, "afterSalesId");
    afterSalesStateId = valueFor(record, "afterSalesStateId");
    afterSalesStateName = valueFor(record, "afterSalesStateName");
    afterSalesTypeId = valueFor(record, "afterSalesTypeId");
    afterSalesTypeName = valueFor(record, "afterSalesTypeName");
    afterSalesReason = valueFor(record, "afterSalesReason");
    afterSaleReasonId = valueFor(record, "afterSaleReasonId");
    refundAmount = valueFor(record, "refundAmount");
    details = valueFor(record, "details");
    afterSaleNum = valueFor(record, "afterSaleNum");
    latestActionTitle = valueFor(record, "latestActionTitle");
    allTicketsNum = valueFor(record, "allTicketsNum");
    sellerShop = valueFor(record, "sellerShop");
    attachments = valueFor(record, "attachments");
}
