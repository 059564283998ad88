#include "orders/aftersale/AfterSaleApplyModel.h"

#include <cstdlib>
#include <limits>

void AfterSaleApplyModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    orderId = valueFor(record, "orderId");
    goodsId = valueFor(record, "goodsId");
    afterSalesType = typeOf(valueFor(record, "afterSalesType"));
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

unsigned AfterSaleApplyModel::typeOf(const std::optional<std::string>& text)
{
    long value = text ? std::strtol(text->c_str(), nullptr, 10) : 0;
    // A number past the type's range would wrap into another type ("4294967298" into refund only).
    if (value <= 0 || static_cast<unsigned long>(value) > std::numeric_limits<unsigned>::max())
        return NoType;
    return static_cast<unsigned>(value);
}
