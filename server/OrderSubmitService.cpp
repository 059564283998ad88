#include "server/OrderSubmitService.h"
#include "server/RequestContext.h"

#include "server/GoodsService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <optional>
#include <sstream>

namespace operatorstub {

namespace {

struct GoodsLine {
    std::string goodsId;
    int64_t count { 0 };
    std::string style;
    int64_t priceCents { 0 };
    std::optional<int64_t> specialCents;
    std::string priceText, specialText;
};

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start { 0 };
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// "goodsId:count:style:price[:special]" entries joined by ","; none when any entry is malformed.
std::optional<std::vector<GoodsLine>> goodsLines(const std::string& goodsIds)
{
    if (goodsIds.empty())
        return std::nullopt;
    std::vector<GoodsLine> lines;
    for (auto& entry : split(goodsIds, ',')) {
        auto fields = split(entry, ':');
        if (fields.size() != 4 && fields.size() != 5)
            return std::nullopt;
        GoodsLine line;
        line.goodsId = fields[0];
        auto& countText = fields[1];
        auto [end, error] = std::from_chars(countText.data(), countText.data() + countText.size(), line.count);
        auto price = StoreService::cents(fields[3]);
        if (line.goodsId.empty() || error != std::errc() || end != countText.data() + countText.size()
            || line.count < 1 || line.count > 999 || !price)
            return std::nullopt;
        line.style = fields[2];
        line.priceCents = *price;
        line.priceText = fields[3];
        if (fields.size() == 5) {
            line.specialCents = StoreService::cents(fields[4]);
            if (!line.specialCents)
                return std::nullopt;
            line.specialText = fields[4];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

Reply listReply(const std::string& result, const std::string& orderId, const std::string& orderNo,
    const std::string& errorMsg)
{
    std::string body = "<list><result>" + result + "</result>";
    if (!orderId.empty())
        body += "<orderId>" + SeedXml::escaped(orderId) + "</orderId>";
    if (!orderNo.empty())
        body += "<orderNo>" + SeedXml::escaped(orderNo) + "</orderNo>";
    if (!errorMsg.empty())
        body += "<errorMsg>" + SeedXml::escaped(errorMsg) + "</errorMsg>";
    Reply reply;
    reply.body = SeedXml::document("<root>" + body + "</list></root>");
    return reply;
}

Reply refused(const std::string& errorMsg) { return listReply("0", "", "", errorMsg); }

std::string yuan(int64_t cents)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
    return text;
}

std::string now()
{
    auto time = std::chrono::system_clock::to_time_t(RequestContext::now());
    std::tm local {};
    localtime_r(&time, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%Y-%m-%d %H:%M:%S");
    return text.str();
}

}

OrderSubmitService::OrderSubmitService(const std::filesystem::path&, OrderService& orders, const GoodsService& goods)
    : m_orders(orders)
    , m_goods(goods)
{
}

void OrderSubmitService::install(StandInServer& server)
{
    server.handle(kSubmitPath, [this](const RecordedRequest& request) { return uploadOrderDetailForGoodsModel(request); });
}

void OrderSubmitService::refuseSeller(const std::string& sellerId, const std::string& errorMsg)
{
    std::lock_guard lock(m_mutex);
    if (errorMsg.empty())
        m_refusedSellers.erase(sellerId);
    else
        m_refusedSellers[sellerId] = errorMsg;
}

void OrderSubmitService::setGiftCoupons(std::string json)
{
    std::lock_guard lock(m_mutex);
    m_giftCoupons = std::move(json);
}

std::vector<OrderSubmitService::SubOrder> OrderSubmitService::subOrders(const std::string& mainOrderNo) const
{
    std::lock_guard lock(m_mutex);
    std::vector<SubOrder> found;
    for (auto& each : m_subOrders) {
        if (each.mainOrderNo == mainOrderNo)
            found.push_back(each);
    }
    return found;
}

std::vector<OrderSubmitService::SubOrder> OrderSubmitService::allSubOrders() const
{
    std::lock_guard lock(m_mutex);
    return m_subOrders;
}

Reply OrderSubmitService::uploadOrderDetailForGoodsModel(const RecordedRequest& request)
{
    auto param = [&](const char* key) { return request.param(key).value_or(""); };
    auto userId = param("userId");
    auto sellerId = param("sellerId");
    auto mainOrderNo = param("mOrderNo");
    auto subOrderNo = param("sOrderNo");
    auto payType = param("payType");
    if (userId.empty() || sellerId.empty() || mainOrderNo.empty() || subOrderNo.empty())
        return refused("订单信息不完整");
    if (payType != "0" && payType != "1")
        return refused("不支持的支付方式");
    if (param("receiveName").empty() || param("receiveTelphone").empty())
        return refused("请填写收货人");
    auto lines = goodsLines(param("goodsIds"));
    if (!lines)
        return refused("商品信息有误");

    // The goods are priced by the catalogue, never by the app: each line's price is the goods' current price,
    // and a special price is taken only while the goods offers one and the resident has not used it.
    int64_t goodsCents { 0 };
    std::string materials;
    std::string sellerName;
    // The goods of the lines and their first pictures, in line order, for the order's detail.
    std::string goodsIds;
    std::string goodsPictures;
    for (auto& line : *lines) {
        auto goods = m_goods.goods(line.goodsId);
        if (!goods || goods->field("sellerId") != sellerId)
            return refused("商品不属于该商家");
        if (goods->field("isPutGoods") != "1")
            return refused("商品已下架");
        if (StoreService::cents(goods->field("goodsPrice")) != line.priceCents)
            return refused("商品价格已变动");
        if (line.specialCents
            && (goods->field("specialOfferStatus") != "1" || goods->field("specialOfferBuy") != "0"
                || StoreService::cents(goods->field("specialOfferPrice")) != line.specialCents))
            return refused("商品价格已变动");
        goodsCents += line.specialCents ? *line.specialCents + (line.count - 1) * line.priceCents
                                        : line.count * line.priceCents;
        sellerName = goods->field("sellerName");
        if (!materials.empty())
            materials += ",";
        materials += goods->field("goodsName") + ":" + line.priceText + ":" + std::to_string(line.count);
        if (line.specialCents)
            materials += ":" + line.specialText;
        auto pictures = goods->field("goodsUrl");
        if (&line != &lines->front()) {
            goodsIds += ",";
            goodsPictures += ",";
        }
        goodsIds += line.goodsId;
        goodsPictures += pictures.substr(0, pictures.find(','));
    }
    auto sendCents = StoreService::cents(param("sendMoney"));
    auto couponCents = StoreService::cents(param("couponsMoney"));
    auto payCents = StoreService::cents(param("payMoney"));
    if (!sendCents || !couponCents || !payCents)
        return refused("订单金额有误");
    // A discount never exceeds what it applies to, so the amount due is never below zero.
    int64_t due = std::max<int64_t>(0, goodsCents + *sendCents - *couponCents);
    if (*couponCents > goodsCents + *sendCents || *payCents != due)
        return refused("订单金额有误");

    std::lock_guard lock(m_mutex);
    if (auto refusal = m_refusedSellers.find(sellerId); refusal != m_refusedSellers.end())
        return refused(refusal->second);
    for (auto& each : m_subOrders) {
        // Sub-order numbers count from 1 in every submission and carry the time only to the second, so a
        // resubmission may repeat one: a sub-order is the same only under the same main number.
        if (each.mainOrderNo == mainOrderNo && each.subOrderNo == subOrderNo)
            return refused("订单已提交");
    }
    SubOrder sub { "OS" + std::to_string(m_nextOrderId++), mainOrderNo, subOrderNo, request.params };
    OrderService::Order order;
    order.owner = userId;
    order.mainOrderNum = mainOrderNo;
    order.giftCoupons = m_giftCoupons;
    bool online = payType == "0";
    order.fields = { { "orderId", sub.orderId }, { "orderNum", subOrderNo }, { "state", online ? "待付款" : "待发货" },
        { "stateId", online ? "1" : "2" }, { "createDate", now() }, { "payment", payType }, { "ifPay", "0" },
        { "asState", "0" }, { "money", yuan(due) }, { "sendMoney", yuan(*sendCents) },
        { "couponsId", param("couponsId") }, { "couponsMoney", yuan(*couponCents) }, { "sellerId", sellerId },
        { "sellerName", sellerName }, { "materials", materials }, { "goodsIds", goodsIds },
        { "goodsPictures", goodsPictures }, { "reviews", "0" }, { "moduleType", "1" }, { "userId", userId },
        { "projectName", param("projectName") }, { "address", param("address") }, { "linkName", param("receiveName") },
        { "linkTel", param("receiveTelphone") }, { "remarks", param("content") },
        { "deliveryType", param("deliveryType") } };
    m_orders.addOrder(std::move(order));
    m_subOrders.push_back(sub);
    return listReply("1", sub.orderId, subOrderNo, "");
}

}
