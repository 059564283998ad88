#pragma once

#include "server/OperatorServices.h"
#include "server/OrderService.h"
#include "server/SubmissionKeys.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

class FavouritesService;
class OrderService;
struct RecordedRequest;
struct Reply;

// The group-buy deals of "rest/goodsModuleInfo", seeded from seed/groupbuys.xml: "getGoodsModuleListForGroupBuy"
// (a project's deals, a page of "perSize" from "pageNum", each one "goods" element whose "groupBuyState" the
// service works out from the sale times: "1" on sale, "2" ended, "3" not started), "getGbDetail" (one "goods"
// element, none for an unknown deal) and "getGbShops" (the deal's "shop" elements). Deals are favourites of
// kind "4" through the goods favourite operations, which the FavouritesService learns from this module.
//
// Group-buy orders live in OrderService's store (marked groupBuy, their fields those of a "groupBuyOrder"):
// "uploadGoodsOrderForGroupBuy" (POST) checks the order against the deal and the resident's coupons and adds
// it waiting for payment (orderStatus "5"), answering it as a "list" element; it refuses (an empty reply)
// without a resident, for an unknown or ended deal, a unit price other than the deal's, a count outside 1 to
// 999, money texts that are not amounts or do not add up (totalMoney = price x count, payMoney = totalMoney -
// couponsMoney), a coupon that is not the resident's usable one, or a discount other than what the coupons take
// off by the page's rule (every coupon chosen, see CouponService::dealShares and couponUse). The order spends
// the coupons that take money off as it is added, whole or none, and records them as its "couponsId"; a coupon
// that takes nothing off stays usable. A submission that names an idempotency key (SubmissionKeys.h) sent again
// with the same form is answered with the order that key made, as it is now; with another form it is refused.
// "generateTicketsForGroupBuy" (POST "orderId") makes the tickets once, and only when the operator's books
// settle the order with the wallet's payment of its own number, of its resident and of what it owes (see
// Books.h), or nothing was left to pay; the wallet's own notice of the trade makes them too. It answers the
// order as a "groupBuyOrder" element, the same
// tickets on every later call, and nothing for an unpaid or unknown order. "getOrderListForGroupBuy" (GET
// "userId", "payStatus" "1" paid or "0" unpaid, none for both, "pageNum", "perSize") answers the resident's
// orders, newest first, as "groupBuyOrder" elements.
class GroupBuyService : public ServiceModule {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    using Clock = std::chrono::system_clock;
    // The coupons module's answers: what each of the resident's usable coupons would take off count tickets of
    // a deal, in cents (none when a coupon is not the resident's usable one), and spending coupons for an order
    // (false, and none spent, when one of them is no longer usable).
    using CouponShares = std::function<std::optional<std::vector<int64_t>>(const std::string& userId,
        const std::vector<std::string>& couponIds, const std::string& goodsId, int64_t unitCents, int64_t count)>;
    using CouponSpend = std::function<bool(
        const std::string& userId, const std::vector<std::string>& couponIds, const std::string& orderNum)>;

    struct Deal {
        std::string projectId;
        Fields fields; // in the order of the seed
        std::vector<Fields> shops;
        std::string field(const std::string& key) const;
        void set(const std::string& key, const std::string& value);
    };

    GroupBuyService(const std::filesystem::path& dataDir, FavouritesService& favourites, OrderService& orders);

    void install(StandInServer& server) override;

    void addDeal(Deal deal);
    void setDealField(const std::string& goodsId, const std::string& key, const std::string& value);
    std::optional<Deal> deal(const std::string& goodsId) const;
    // The instant the sale states are worked out at; the system clock unless a test sets another.
    void setNow(std::function<Clock::time_point()> now);
    void setCouponRules(CouponShares shares, CouponSpend spend);

    Reply getGoodsModuleListForGroupBuy(const RecordedRequest& request) const;
    Reply getGbDetail(const RecordedRequest& request) const;
    Reply getGbShops(const RecordedRequest& request) const;
    Reply uploadGoodsOrderForGroupBuy(const RecordedRequest& request);
    Reply generateTicketsForGroupBuy(const RecordedRequest& request);
    Reply getOrderListForGroupBuy(const RecordedRequest& request) const;

private:
    void seed(const std::filesystem::path& dataDir);
    const Deal* find(const std::string& goodsId) const;
    void followSaleWindows() const;
    std::string saleState(const Deal& deal) const;
    // The order with its tickets, made once when it is paid; none for an unpaid or unknown order.
    std::optional<OrderService::Order> ticketsFor(const std::string& orderId);

    mutable std::mutex m_mutex;
    // Mutable: the sale times of a deal with a named sale window follow the clock as it is read.
    mutable std::vector<Deal> m_deals;
    std::function<Clock::time_point()> m_now;
    OrderService& m_orders;
    CouponShares m_couponShares;
    CouponSpend m_couponSpend;
    SubmissionKeys m_keys;
    int m_nextOrder { 1 };
    int m_nextTicket { 1 };
};

}
