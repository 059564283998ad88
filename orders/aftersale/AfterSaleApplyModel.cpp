/*
 * Fills an after-sale application from a server record, each field from the key of the same name,
 * so that the form can change an existing application.
 */
#include "orders/aftersale/AfterSaleApplyModel.h"

#include <cstdlib>

void AfterSaleApplyModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    orderId = valueFor(record, "orderId");
    goodsId = valueFor(record, "goodsId");
    auto type = valueFor(record, "afterSalesType");
    long value = type ? std::strtol(type->c_str(), nullptr, 10) : 0;
    // A missing, non-numeric, zero or negative type becomes NoType; "3", for example, gives
    // ReturnAndRefund.
    afterSalesType = value > 0 ? static_cast<unsigned>(value) : NoType;
    afterSalesReason = valueFor(record, "afterSalesReason");
    afterSaleReasonId = valueFor(record, "afterSaleReasonId");
    returnGoodsNum = valueFor(record, "returnGoodsNum");
    refundAmount = valueFor(record, "refundAmount");
    details = valueFor(record, "details");
    userId = valueFor(record, "userId");
    sellerId = valueFor(record, "sellerId");
    recordId = valueFor(record, "recordId");
    afterSalesId = valueFor(record, "afterSalesId");
}
