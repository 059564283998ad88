#pragma once

#include "server/OperatorServices.h"
#include "server/OrderService.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

class CouponService;
class GoodsService;
struct RecordedRequest;
struct Reply;

// Goods orders as the app submits them, under "kvtapp/rest/goodsModuleInfo/": "uploadOrderDetailForGoodsModel"
// (POST) takes one sub-order of one seller ("sellerId", "goodsIds" as "wsId:count:style:price[:special]"
// joined by ",", the delivery, contact, money texts, "mOrderNo" and "sOrderNo") and records it as a goods
// order of OrderService's store, waiting for online payment ("payType" "0") or for dispatch ("payType" "1"),
// under its sub-order number, so that my-orders lists it; the main number that it was sent under lets
// "payOrderByOrderNo" pay every sub-order of one submission together. It answers
// "<list><result>1</result><orderId>…</orderId><orderNo>…</orderNo></list>", or result "0" with an "errorMsg"
// when it refuses: no resident, no seller, no main or sub-order number, a text past its bound (the remark 200
// characters, the receiver 50, …) or holding a character it may not, no goods line or one that the catalogue
// does not hold, that does not belong to the seller or in a style the goods lacks, a count that is not a whole
// number from 1 to 999, a money text that is not an amount, a delivery method that the goods do not offer, coupons
// ("couponsId", cpIds joined by ",") that are not the resident's usable ones of that seller (or several that
// are not all welfare coupons), amounts that differ from its own ("sendMoney" the method's price, "couponsMoney"
// exactly what the coupons take off by the order pages' rules, CouponService::couponUse, "payMoney" goods at
// catalogue prices plus delivery less that), a
// special price that the resident has had already (one unit a resident, see GoodsService), a seller scripted to
// be refused, and a main or sub-order number that another resident's orders use (a number is the resident's who
// first used it). A submission is whole or none: everything is checked first, and the sub-order is added, its
// numbers claimed, the coupons that took money off it spent (the others stay usable, and its "couponsId" names
// only the spent ones) and the resident's special units taken together under the order store's lock
// (OrderService::addOrderTaking), so a refused one spends nothing. It keeps the amounts worked out here, and the
// kind of its first coupon as "cpType"; a cancelled unpaid one gives its coupons and special units back. A
// sub-order number already recorded is answered with its order when the same submission comes again (its reply
// was lost), and refused as "订单已提交" for anything else. An accepted sub-order's lines (goods id and style)
// leave the resident's cart of its project ("projectId"), as the app removes them from its own copy.
class OrderSubmitService : public ServiceModule {
public:
    static constexpr const char* kSubmitPath = "kvtapp/rest/goodsModuleInfo/uploadOrderDetailForGoodsModel";

    // One accepted sub-order, as it was sent.
    struct SubOrder {
        std::string orderId;
        std::string mainOrderNo;
        std::string subOrderNo;
        std::vector<std::pair<std::string, std::string>> params; // the request's keys, in the order sent
    };

    OrderSubmitService(const std::filesystem::path& dataDir, OrderService& orders, GoodsService& goods);

    void install(StandInServer& server) override;
    // The residents' coupons, which the sub-orders spend; without them coupons are not looked at.
    void setCoupons(CouponService& coupons) { m_coupons = &coupons; }

    // Scripts a seller whose sub-orders are refused with this message (an empty message lifts it).
    void refuseSeller(const std::string& sellerId, const std::string& errorMsg);
    // The vouchers (JSON text) that paying each sub-order recorded from now on hands out; none at first.
    void setGiftCoupons(std::string json);
    // The accepted sub-orders sent under one main order number, in the order they arrived.
    std::vector<SubOrder> subOrders(const std::string& mainOrderNo) const;
    // Every accepted sub-order, in the order they arrived.
    std::vector<SubOrder> allSubOrders() const;

    Reply uploadOrderDetailForGoodsModel(const RecordedRequest& request);

private:
    // The keys that make a sub-order what it is: a repeat under the same sub-order number sends them unchanged.
    static constexpr const char* kSubmissionKeys[] { "userId", "mOrderNo", "sellerId", "goodsIds", "couponsId",
        "deliveryType", "payType", "payMoney", "sendMoney", "couponsMoney" };

    // The answer to a sub-order number already recorded: its order for the same submission sent again, a
    // refusal for anything else. Called with the lock held.
    std::optional<Reply> repeatOf(const RecordedRequest& request) const;

    OrderService& m_orders;
    GoodsService& m_goods;
    CouponService* m_coupons { nullptr };
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_refusedSellers;
    std::vector<SubOrder> m_subOrders;
    std::string m_giftCoupons;
    int m_nextOrderId { 1 };
};

}
