#pragma once

#include "app/BaseModel.h"

#include <memory>
#include <optional>
#include <string>

class GroupBuyDetail;
class GrouponList;

// What the list and detail pages hand to the order submission: the deal, its price of ONE ticket in
// totalMoney, and the ordering resident from the sign-in record.
class GrouponOrder : public BaseModel {
public:
    // The first eleven fields; the end of the sale is never read from a dictionary.
    void initWithDictionary(const Record& record) override;

    // From the detail page: the shown deal and the id the page was opened with.
    static std::shared_ptr<GrouponOrder> fromDetail(const GroupBuyDetail& detail, const std::string& grouponId);
    // From a row of the group-buy list.
    static std::shared_ptr<GrouponOrder> fromListRow(const GrouponList& row);

    std::optional<std::string> goodsName;
    std::optional<std::string> creator;
    std::optional<std::string> linkName;
    std::optional<std::string> linkTel;
    std::optional<std::string> goodsIds;
    std::optional<std::string> ownerid;
    std::optional<std::string> sellerId;
    std::optional<std::string> totalMoney;
    std::optional<std::string> couponsId;
    std::optional<std::string> couponsMoney;
    std::optional<std::string> payMoney;
    std::optional<std::string> groupBuyEndTime;
};
