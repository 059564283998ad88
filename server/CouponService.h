#pragma once

#include "server/OperatorServices.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

class GoodsService;
class GroupBuyService;
class HomeServicesService;
struct RecordedRequest;
struct Reply;

// The residents' coupons under "kvtapp/rest/goodsModuleInfo/", seeded from seed/coupons.xml.
//
// Every resident starts with the seed's "coupons" (usable while their "state" is "1" or missing, "2" used,
// "3" expired) and gains the coupons of the codes redeemed. "getCouponsInfoForGoods" lists the resident's
// usable coupons as "coupons" elements (fields in the seed's order) when the request names a resident
// ("userId") and, in "goodsId", at least one goods of the catalogue or a group-buy deal (several ids are joined
// by "|"); otherwise it is an empty list. A coupon with a "sellerId" is its seller's: it is listed, and takes
// money off, only for goods that seller sells; a coupon without one (the property's own) serves every goods.
// "checkCouponsListForUser" ("type" "1" usable, "2" used, "3" expired, "userId", "pageNum", "perSize") answers
// one page of them as "result" elements.
//
// "checkCouponsForUser" ("couponsCode", "userId") redeems a code once, for whoever comes first: a coupon code
// ("codeCoupon" elements: the "code" and the coupon's fields) answers the coupon with "result" "1"; a gift-pack code
// ("giftPack" elements: a code "X@Y" and its "gift" coupons) answers "result" "1" the first time and "2" after;
// anything else, or no resident, "0". "getCouponsSupport" ("cpNo") answers the coupon's "support" element
// (spSupport, fwSupport, tgSupport) as a "list" element, nothing for a number it does not know.
//
// Every kind of order spends coupons by one rule (couponUse). The order's page prices the coupons named by its
// own terms (dealShares for a group-buy, bookingShares for a booking, goodsOrderShares for a goods order, at
// submission and again at payment), and the order claims a discount: the claim stands only when it is exactly
// what the coupons take off together, and then exactly the coupons that take money off are spent, each by what
// it took; a coupon named that takes nothing off stays usable. An order takes what it holds while it is unpaid,
// its coupons and its special-price units, all or none as it is added (holdFor, under the order store's lock);
// spent coupons remember the order's number, and what the order held comes back when it is cancelled or closed
// before it is paid (giveBackFor). A paid order's vouchers
// (the JSON array its payment announces, each element "couponsNum" vouchers of "price" yuan) become the
// resident's usable cash coupons, the property's own, so they serve any later order; so does the cash coupon
// that the first sign-in's hand-out gives (giveCoupon).
class CouponService : public ServiceModule {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* kCouponsPath = "kvtapp/rest/goodsModuleInfo/getCouponsInfoForGoods";

    // A time as the operator's records write it (the coupons' dates, the marketing hand-out's, a group-buy
    // order's): "yyyy-MM-dd HH:mm:ss" in local time.
    static std::string localTime(std::chrono::system_clock::time_point at);

    CouponService(const std::filesystem::path& dataDir, GoodsService& goods);
    CouponService(const std::filesystem::path& dataDir, GoodsService& goods, GroupBuyService& groupBuys);
    // The home services are priced with the same coupons as goods.
    void setHomeServices(const HomeServicesService& homeServices) { m_homeServices = &homeServices; }

    void install(StandInServer& server) override;

    // Replaces the offered coupons and forgets every resident's coupons; for tests.
    void setCoupons(std::vector<Fields> coupons);
    std::vector<Fields> coupons() const;
    // A resident's coupons of one state ("1" usable, "2" used, "3" expired).
    std::vector<Fields> couponsOf(const std::string& userId, const std::string& state) const;

    // What each of the resident's usable coupons takes off count tickets of a deal at unitCents, in the order
    // named, by the group-buy page's rule: every coupon chosen counts, each by its kind's rule on its own, in
    // turn until the total is covered. None when one of them is not the resident's usable coupon of the deal's
    // seller, or is named twice.
    std::optional<std::vector<int64_t>> dealShares(const std::string& userId, const std::vector<std::string>& couponIds,
        const std::string& goodsId, int64_t unitCents, int64_t count) const;
    // What each of the resident's usable coupons takes off a booking of a home service at priceCents, in the
    // order named, by the booking form's rule: one coupon by its kind (a cash coupon from its threshold on, a
    // buy-N-get-M coupon nothing), several coupons their amounts in turn until the price is covered. None when
    // a coupon is not the resident's usable one for the service, or is named twice.
    std::optional<std::vector<int64_t>> bookingShares(const std::string& userId,
        const std::vector<std::string>& couponIds, const std::string& serviceId, int64_t priceCents) const;
    // One line of a goods order: the goods, its unit price in cents and the count.
    struct OrderLine {
        std::string goodsId;
        int64_t unitCents { 0 };
        int64_t count { 0 };
    };
    // A goods order of one seller: its lines at their unit prices, what its goods come to (a special unit at
    // its special price) and its delivery, in cents.
    struct GoodsOrder {
        std::string sellerId;
        std::vector<OrderLine> lines;
        int64_t goodsCents { 0 };
        int64_t sendCents { 0 };
    };
    // What each of the resident's usable coupons takes off a goods order, in the order named, by the order
    // pages' rule: a cash coupon once the goods alone come to more than its threshold, at most goods and
    // delivery; a discount or spend-and-save coupon by its own rule on the goods alone; a buy-N-get-M coupon M
    // units of the first line of its goods holding N + M; welfare coupons, the only ones that combine, their
    // amounts in turn until goods and delivery are covered. None when a coupon is not the resident's usable
    // one of that seller, is named twice, or several are named that are not all welfare coupons.
    std::optional<std::vector<int64_t>> goodsOrderShares(
        const std::string& userId, const std::vector<std::string>& couponIds, const GoodsOrder& order) const;
    // What the coupons that the order orderNum spent take off it, by the same rule; none when one of them is not
    // a coupon that order spent.
    std::optional<int64_t> orderDiscountCents(const std::string& userId, const std::string& orderNum,
        const std::vector<std::string>& couponIds, const GoodsOrder& order) const;
    // What an order's coupons come to, for every kind of order: shares are what each coupon named takes off by
    // the order page's rule (in the order named), claimedCents the discount that the order carries. None when
    // the claim is not exactly their sum; else the discount and the coupons that take money off, which the
    // order spends.
    struct CouponUse {
        int64_t discountCents { 0 };
        std::vector<std::string> spent; // in the order named
    };
    static std::optional<CouponUse> couponUse(
        const std::vector<std::string>& couponIds, const std::vector<int64_t>& shares, int64_t claimedCents);

    // Takes what an order holds while it is unpaid, all or none: its coupons (each a distinct usable coupon of
    // the resident) and the resident's special-price units of its goods. Nothing is taken when one of them is
    // gone. The order store calls it as it adds the order, under its lock (OrderService::addOrderTaking).
    enum class Hold { Taken, CouponGone, SpecialGone };
    Hold holdFor(const std::string& userId, const std::string& orderNum, const std::vector<std::string>& couponIds,
        const std::vector<std::string>& specialGoods = {});
    // Gives back what an order held: it was cancelled or closed before it was paid.
    void giveBackFor(const std::string& userId, const std::string& orderNum);
    // Gives the resident a coupon (fields as a seed coupon's, usable), unless the resident holds one of that cpId.
    void giveCoupon(const std::string& userId, Fields coupon);

    // Gives the resident the vouchers that paying an order announced (JSON text, see above), as cash coupons
    // "<orderNum>-<n>" valid for a year from now. An order's vouchers are given once.
    void giveVouchers(const std::string& userId, const std::string& orderNum, const std::string& vouchersJson);
    // Uses the coupons when each is a distinct usable coupon of the resident, all of them or none: false (and
    // nothing used) when one is not, so no coupon is spent twice. Coupons spent for an order remember its number.
    bool spendCoupons(
        const std::string& userId, const std::vector<std::string>& couponIds, const std::string& orderNum = {});
    // Makes the coupons spent for an order usable again (the order was cancelled before it was paid).
    void releaseCoupons(const std::string& userId, const std::string& orderNum);
    // The cpIds of the resident's coupons spent for an order.
    std::vector<std::string> couponsSpentFor(const std::string& userId, const std::string& orderNum) const;
    // The kind code ("1" to "5") of one of the resident's coupons; empty when the resident holds no such coupon.
    std::string couponKind(const std::string& userId, const std::string& couponId) const;

    Reply getCouponsInfoForGoods(const RecordedRequest& request) const;
    Reply checkCouponsListForUser(const RecordedRequest& request) const;
    Reply checkCouponsForUser(const RecordedRequest& request);
    Reply getCouponsSupport(const RecordedRequest& request) const;

private:
    // The seller of a catalogue goods or a group-buy deal; empty for the property's own home services.
    std::string sellerOf(const std::string& goodsId) const;

    struct Owned {
        Fields fields;
        std::string state;
        std::string spentFor; // the order number that spent it, if an order did
    };
    struct Redeemable {
        std::string code;
        std::vector<Fields> coupons;
        bool giftPack { false };
        bool redeemed { false };
    };

    // The resident's coupons, the offered ones given on first use. Called with the lock held.
    std::vector<Owned>& walletOf(const std::string& userId) const;
    // The resident's coupons of the ids that match, in the order named; none when one is missing or named twice.
    // Called with the lock held.
    std::optional<std::vector<Owned*>> ownedCoupons(const std::string& userId,
        const std::vector<std::string>& couponIds, const std::function<bool(const Owned&)>& matches) const;
    // What each of those coupons takes off a goods order (goodsOrderShares). Called with the lock held.
    std::optional<std::vector<int64_t>> ownedShares(const std::string& userId,
        const std::vector<std::string>& couponIds, const std::function<bool(const Owned&)>& matches,
        const GoodsOrder& order) const;
    static bool isUsable(const Owned& owned) { return owned.state == "1"; }

    GoodsService& m_goods;
    GroupBuyService* m_groupBuys { nullptr };
    const HomeServicesService* m_homeServices { nullptr };
    mutable std::mutex m_mutex;
    std::vector<Fields> m_coupons;
    std::vector<Redeemable> m_codes;
    std::map<std::string, Fields> m_support; // by cpNo
    mutable std::map<std::string, std::vector<Owned>> m_wallets;
};

}
