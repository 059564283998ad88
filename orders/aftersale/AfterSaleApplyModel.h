#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// An after-sale application as the application form edits it: a new one for an order, or a change of an
// existing one (afterSalesId present and not empty).
class AfterSaleApplyModel : public BaseModel {
public:
    // 2 refund only, 3 return and refund; 1 is a further type an existing application may carry; 0 none.
    enum : unsigned { NoType = 0, OtherType = 1, RefundOnly = 2, ReturnAndRefund = 3 };

    void initWithDictionary(const Record&) override;

    bool modifies() const { return afterSalesId && !afterSalesId->empty(); }

    std::optional<std::string> orderId;
    std::optional<std::string> goodsId;
    unsigned afterSalesType { NoType };
    std::optional<std::string> afterSalesReason;
    // The chosen reason's name, which the application sends as "afterSalesReason".
    std::optional<std::string> afterSaleReasonId;
    std::optional<std::string> returnGoodsNum;
    std::optional<std::string> refundAmount;
    std::optional<std::string> details;
    std::optional<std::string> userId;
    std::optional<std::string> sellerId;
    std::optional<std::string> recordId;
    std::optional<std::string> afterSalesId;
};
