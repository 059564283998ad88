#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// An after-sale application as the server reports it; also the record of a group-buy ticket refund.
class AfterSaleDetail : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> afterSalesId;
    std::optional<std::string> afterSalesStateId;
    // "申请中", "已拒绝", "已通过" (and "已撤销" once withdrawn).
    std::optional<std::string> afterSalesStateName;
    // "2" refund only, "3" return and refund, "1" a further type.
    std::optional<std::string> afterSalesTypeId;
    std::optional<std::string> afterSalesTypeName;
    std::optional<std::string> afterSalesReason;
    std::optional<std::string> afterSaleReasonId;
    std::optional<std::string> refundAmount;
    std::optional<std::string> details;
    std::optional<std::string> afterSaleNum;
    std::optional<std::string> latestActionTitle;
    // Ticket numbers of a ticket refund, each followed by a separator.
    std::optional<std::string> allTicketsNum;
    std::optional<std::string> sellerShop;
    // Picture paths joined by ",".
    std::optional<std::string> attachments;
};
