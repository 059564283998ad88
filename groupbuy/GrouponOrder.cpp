/*
 * Builds the order hand-off for the submission page in three ways: from a reply record, from the
 * detail page's deal, or from a list row. The two factories copy the deal's name, id, seller,
 * actual price and end of sale, and fill the ordering resident from the LoginConfig instance;
 * coupons and pay money stay empty.
 */
#include "groupbuy/GrouponOrder.h"

#include "app/LoginConfig.h"
#include "groupbuy/GroupBuyDetail.h"
#include "groupbuy/GrouponList.h"

void GrouponOrder::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    goodsName = valueFor(record, "goodsName");
    creator = valueFor(record, "creator");
    linkName = valueFor(record, "linkName");
    linkTel = valueFor(record, "linkTel");
    goodsIds = valueFor(record, "goodsIds");
    ownerid = valueFor(record, "ownerid");
    sellerId = valueFor(record, "sellerId");
    totalMoney = valueFor(record, "totalMoney");
    couponsId = valueFor(record, "couponsId");
    couponsMoney = valueFor(record, "couponsMoney");
    payMoney = valueFor(record, "payMoney");
}

std::shared_ptr<GrouponOrder> GrouponOrder::fromDetail(const GroupBuyDetail& detail, const std::string& grouponId)
{
    auto& login = LoginConfig::Instance();
    auto order = std::make_shared<GrouponOrder>();
    order->goodsName = detail.goodsName;
    order->creator = login.userName();
    order->linkName = login.userName();
    // The detail path takes the phone from getOwnerPhone, the list path from userAccount.
    order->linkTel = login.getOwnerPhone();
    // The id is the one the detail page was opened with, not a field of the detail.
    order->goodsIds = grouponId;
    order->ownerid = login.userID();
    order->sellerId = detail.sellerId;
    order->totalMoney = detail.goodsActualPrice;
    order->groupBuyEndTime = detail.groupBuyEndTime;
    return order;
}

std::shared_ptr<GrouponOrder> GrouponOrder::fromListRow(const GrouponList& row)
{
    auto& login = LoginConfig::Instance();
    auto order = std::make_shared<GrouponOrder>();
    order->goodsName = row.goodsName;
    order->creator = login.userName();
    order->linkName = login.userName();
    order->linkTel = login.userAccount();
    order->goodsIds = row.goodsId;
    order->ownerid = login.userID();
    order->sellerId = row.sellerId;
    order->totalMoney = row.goodsActualPrice;
    order->groupBuyEndTime = row.groupBuyEndTime;
    return order;
}
