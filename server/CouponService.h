#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

class GoodsService;
struct RecordedRequest;
struct Reply;

// The coupons that apply to goods, "rest/goodsModuleInfo/getCouponsInfoForGoods", seeded from
// seed/coupons.xml. The reply lists every coupon as a "coupons" element (fields in the seed's order) when the
// request names a resident ("userId") and, in "goodsId", at least one goods of the catalogue (several ids are
// joined by "|"); otherwise it is an empty list.
class CouponService : public ServiceModule {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* kCouponsPath = "kvtapp/rest/goodsModuleInfo/getCouponsInfoForGoods";

    CouponService(const std::filesystem::path& dataDir, const GoodsService& goods);

    void install(StandInServer& server) override;

    // Replaces the offered coupons; for tests.
    void setCoupons(std::vector<Fields> coupons);
    std::vector<Fields> coupons() const;

    Reply getCouponsInfoForGoods(const RecordedRequest& request) const;

private:
    const GoodsService& m_goods;
    mutable std::mutex m_mutex;
    std::vector<Fields> m_coupons;
};

}
