#include "server/CouponService.h"

#include "server/GoodsService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"

namespace operatorstub {

namespace {

// The ids of "a|b|c", empty pieces left out.
std::vector<std::string> goodsIds(const std::string& text)
{
    std::vector<std::string> ids;
    size_t start { 0 };
    while (start <= text.size()) {
        auto end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            ids.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

}

CouponService::CouponService(const std::filesystem::path& dataDir, const GoodsService& goods)
    : m_goods(goods)
{
    auto root = SeedXml::read(dataDir / "seed" / "coupons.xml");
    if (!root)
        return;
    for (auto* element : SeedXml::all(*root, "coupons")) {
        Fields fields;
        for (auto& child : element->children)
            fields.emplace_back(child.name, element->field(child.name));
        m_coupons.push_back(std::move(fields));
    }
}

void CouponService::install(StandInServer& server)
{
    server.handle(kCouponsPath, [this](const RecordedRequest& r) { return getCouponsInfoForGoods(r); });
}

void CouponService::setCoupons(std::vector<Fields> coupons)
{
    std::lock_guard lock(m_mutex);
    m_coupons = std::move(coupons);
}

std::vector<CouponService::Fields> CouponService::coupons() const
{
    std::lock_guard lock(m_mutex);
    return m_coupons;
}

Reply CouponService::getCouponsInfoForGoods(const RecordedRequest& request) const
{
    auto userId = request.param("userId").value_or("");
    auto ids = goodsIds(request.param("goodsId").value_or(""));
    bool known = false;
    for (auto& id : ids)
        known = known || m_goods.goods(id).has_value();

    std::string body = "<list>\n";
    if (!userId.empty() && known) {
        std::lock_guard lock(m_mutex);
        for (auto& coupon : m_coupons) {
            body += "  <coupons>";
            for (auto& [key, value] : coupon)
                body += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
            body += "</coupons>\n";
        }
    }
    Reply reply;
    reply.body = SeedXml::document(body + "</list>\n");
    return reply;
}

}
