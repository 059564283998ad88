#pragma once

#include "server/OperatorServices.h"

#include <cstdint>
#include <filesystem>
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
// The group-buy orders ask this module what the resident's coupons take off and use them up; the goods orders
// spend the coupons they name, and their payment asks what those coupons were worth. A paid order's vouchers
// (the JSON array its payment announces, each element "couponsNum" vouchers of "price" yuan) become the
// resident's usable cash coupons, the property's own, so they serve any later order.
class CouponService : public ServiceModule {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* kCouponsPath = "kvtapp/rest/goodsModuleInfo/getCouponsInfoForGoods";

    CouponService(const std::filesystem::path& dataDir, const GoodsService& goods);
    CouponService(const std::filesystem::path& dataDir, const GoodsService& goods, GroupBuyService& groupBuys);
    // The home services are priced with the same coupons as goods.
    void setHomeServices(const HomeServicesService& homeServices) { m_homeServices = &homeServices; }

    void install(StandInServer& server) override;

    // Replaces the offered coupons and forgets every resident's coupons; for tests.
    void setCoupons(std::vector<Fields> coupons);
    std::vector<Fields> coupons() const;
    // A resident's coupons of one state ("1" usable, "2" used, "3" expired).
    std::vector<Fields> couponsOf(const std::string& userId, const std::string& state) const;

    // The money in cents that the resident's usable coupons take off count tickets of a deal at unitCents,
    // each by its kind's rule, at most the total; none when one of them is not the resident's usable coupon.
    std::optional<int64_t> discountCents(const std::string& userId, const std::vector<std::string>& couponIds,
        const std::string& goodsId, int64_t unitCents, int64_t count) const;
    // One line of a goods order: the goods, its unit price in cents and the count.
    struct OrderLine {
        std::string goodsId;
        int64_t unitCents { 0 };
        int64_t count { 0 };
    };
    // The money in cents that the coupons a goods order of a seller was submitted with take off totalCents, each
    // by its kind's rule (a buy-N-get-M coupon on the best of the lines), at most totalCents; none when one is
    // not the resident's (usable, or used: the order spent it) or does not serve the seller.
    std::optional<int64_t> orderDiscountCents(const std::string& userId, const std::vector<std::string>& couponIds,
        const std::string& sellerId, const std::vector<OrderLine>& lines, int64_t totalCents) const;
    // Gives the resident the vouchers that paying an order announced (JSON text, see above), as cash coupons
    // "<orderNum>-<n>" valid for a year from now. An order's vouchers are given once.
    void giveVouchers(const std::string& userId, const std::string& orderNum, const std::string& vouchersJson);
    // Moves the resident's coupons to the used ones.
    void useCoupons(const std::string& userId, const std::vector<std::string>& couponIds);
    // Uses the coupons when each is a distinct usable coupon of the resident, all of them or none: false (and
    // nothing used) when one is not, so no coupon is spent twice.
    bool spendCoupons(const std::string& userId, const std::vector<std::string>& couponIds);
    // The fields of the resident's coupon with this cpId while it is usable (not used, not expired); none otherwise.
    std::optional<Fields> usableCoupon(const std::string& userId, const std::string& couponId) const;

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
    };
    struct Redeemable {
        std::string code;
        std::vector<Fields> coupons;
        bool giftPack { false };
        bool redeemed { false };
    };

    // The resident's coupons, the offered ones given on first use. Called with the lock held.
    std::vector<Owned>& walletOf(const std::string& userId) const;

    const GoodsService& m_goods;
    GroupBuyService* m_groupBuys { nullptr };
    const HomeServicesService* m_homeServices { nullptr };
    mutable std::mutex m_mutex;
    std::vector<Fields> m_coupons;
    std::vector<Redeemable> m_codes;
    std::map<std::string, Fields> m_support; // by cpNo
    mutable std::map<std::string, std::vector<Owned>> m_wallets;
};

}
