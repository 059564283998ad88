#include "server/OrderSubmitService.h"

#include "server/RequestContext.h"

#include "server/CouponService.h"
#include "server/GoodsService.h"
#include "server/RequestChecks.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"

#include <algorithm>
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

std::vector<std::string> splitText(const std::string& text, std::string_view separator)
{
    std::vector<std::string> parts;
    size_t start { 0 };
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + separator.size();
    }
}

std::vector<std::string> split(const std::string& text, char separator)
{
    return splitText(text, std::string_view(&separator, 1));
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

// The texts that the order keeps and shows, each bounded as the order pages bound them (the remark to
// 200 characters) or as a name, phone or address can be.
constexpr RequestChecks::Bound kTextBounds[] { { "receiveName", "收货人", 50 }, { "receiveTelphone", "收货人电话", 20 },
    { "address", "收货地址", 200 }, { "content", "备注", 200, true }, { "userName", "用户名", 50 },
    { "projectName", "小区名称", 100 }, { "deliveryType", "配送方式", 100 } };

// What the order pages send while no delivery method is chosen: free delivery, or the buy-now page's prompt.
constexpr const char* kFreeDelivery = "全场包邮";
constexpr const char* kNoDeliveryChosen = "请选择配送方式";
constexpr std::string_view kDeliverySeparator { "@tazu@" };

std::string joined(const std::vector<std::string>& ids)
{
    std::string text;
    for (auto& id : ids)
        text += (text.empty() ? "" : ",") + id;
    return text;
}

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

OrderSubmitService::OrderSubmitService(const std::filesystem::path&, OrderService& orders, GoodsService& goods)
    : m_orders(orders)
    , m_goods(goods)
{
}

void OrderSubmitService::install(StandInServer& server)
{
    server.handle(
        kSubmitPath, [this](const RecordedRequest& request) { return uploadOrderDetailForGoodsModel(request); },
        refused);
    // The app shows the "errorMsg" of a refusal as it is: a change the store cannot keep is said in the operator's
    // own words.
    server.failWith(kSubmitPath, refused);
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

std::optional<Reply> OrderSubmitService::repeatOf(const RecordedRequest& request) const
{
    auto param = [&](const char* key) { return request.param(key).value_or(""); };
    auto subOrderNo = param("sOrderNo");
    for (auto& each : m_subOrders) {
        if (each.subOrderNo != subOrderNo)
            continue;
        // A sub-order number names one order for good. The same submission sent again (its reply was lost, or
        // the app ended before it came) is answered with the order it made; anything else under that number
        // is refused.
        auto sent = [&](const char* key) {
            for (auto& [name, value] : each.params) {
                if (name == key)
                    return value;
            }
            return std::string();
        };
        for (auto* key : kSubmissionKeys) {
            if (sent(key) != param(key))
                return refused("订单已提交");
        }
        return listReply("1", each.orderId, each.subOrderNo, "");
    }
    return std::nullopt;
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
    if (auto problem = RequestChecks::boundProblem(request, kTextBounds))
        return refused(*problem);
    {
        // A repeat is answered before anything is priced again: its coupons are spent and its prices may have
        // changed since.
        std::lock_guard lock(m_mutex);
        if (auto repeat = repeatOf(request))
            return *repeat;
    }
    if (payType != "0" && payType != "1")
        return refused("不支持的支付方式");
    if (param("receiveName").empty() || param("receiveTelphone").empty())
        return refused("请填写收货人");
    auto lines = goodsLines(param("goodsIds"));
    if (!lines)
        return refused("商品信息有误");

    // The goods are priced by the catalogue, never by the app: each line's price is the goods' current price,
    // and a special price is taken only while the goods offers one and the resident has not used it, for one
    // line of the goods.
    int64_t goodsCents { 0 };
    std::string materials;
    std::string sellerName;
    // The goods of the lines and their first pictures, in line order, for the order's detail.
    std::string goodsIds;
    std::string goodsPictures;
    std::vector<CouponService::OrderLine> priced;
    std::vector<std::string> specials;
    // The seller's delivery methods offered by the lines' goods, by name; the first of a name wins.
    std::vector<std::pair<std::string, std::optional<int64_t>>> deliveries;
    for (auto& line : *lines) {
        auto goods = m_goods.goodsFor(line.goodsId, userId);
        if (!goods || goods->field("sellerId") != sellerId)
            return refused("商品不属于该商家");
        if (goods->field("isPutGoods") != "1")
            return refused("商品已下架");
        if (!RequestChecks::offersStyle(goods->field("standardModel"), line.style))
            return refused("商品规格有误");
        auto lineCents = GoodsService::orderLineCents(
            *goods, line.goodsId, line.priceCents, line.specialCents, line.count, specials);
        if (!lineCents)
            return refused("商品价格已变动");
        goodsCents += *lineCents;
        priced.push_back({ line.goodsId, line.priceCents, line.count });
        for (auto& entry : split(goods->field("deliveryType"), ',')) {
            auto method = splitText(entry, kDeliverySeparator);
            if (method.size() != 3)
                continue;
            bool known = std::any_of(
                deliveries.begin(), deliveries.end(), [&](auto& each) { return each.first == method[1]; });
            if (!known)
                deliveries.emplace_back(method[1], StoreService::cents(method[2]));
        }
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

    // Delivery costs what the goods' method of that name costs; without a method chosen it is free. The buy-now
    // page sends the method as it shows it, "name ¥price".
    auto delivery = param("deliveryType");
    if (auto shown = delivery.rfind(" \u00a5"); shown != std::string::npos)
        delivery.erase(shown);
    int64_t deliveryCents { 0 };
    if (!delivery.empty() && delivery != kFreeDelivery && delivery != kNoDeliveryChosen) {
        auto method = std::find_if(
            deliveries.begin(), deliveries.end(), [&](auto& each) { return each.first == delivery; });
        if (method == deliveries.end() || !method->second)
            return refused("配送方式有误");
        deliveryCents = *method->second;
    }
    if (*sendCents != deliveryCents)
        return refused("订单金额有误");

    // The discount is the coupons' own, worked out from the resident's coupon records by the rule the order
    // pages use, never the app's word: the claim must be exactly that, and only the coupons that take money off
    // are spent.
    auto couponIds = split(param("couponsId"), ',');
    couponIds.erase(std::remove(couponIds.begin(), couponIds.end(), std::string()), couponIds.end());
    CouponService::CouponUse use;
    if (!couponIds.empty()) {
        auto shares = m_coupons
            ? m_coupons->goodsOrderShares(userId, couponIds, { sellerId, priced, goodsCents, deliveryCents })
            : std::nullopt;
        if (!shares)
            return refused("优惠券不可用");
        auto claimed = CouponService::couponUse(couponIds, *shares, *couponCents);
        if (!claimed)
            return refused("订单金额有误");
        use = std::move(*claimed);
    }
    int64_t discount = use.discountCents;
    const auto& spent = use.spent;
    int64_t due = goodsCents + deliveryCents - discount;
    if (*couponCents != discount || *payCents != due)
        return refused("订单金额有误");
    // The order's detail names the kind of its first coupon; several are all welfare coupons.
    auto couponType = m_coupons && !spent.empty() ? m_coupons->couponKind(userId, spent.front()) : std::string();
    auto createDate = now();

    // Everything is checked; the sub-order is committed whole or not at all. Its numbers, coupons and special
    // units are taken under the order store's lock as it is added, so nothing is spent for a refused one.
    std::lock_guard lock(m_mutex);
    // The same submission may have come twice at once; the first one recorded answers both.
    if (auto repeat = repeatOf(request))
        return *repeat;
    if (auto refusal = m_refusedSellers.find(sellerId); refusal != m_refusedSellers.end())
        return refused(refusal->second);
    SubOrder sub { "OS" + std::to_string(m_nextOrderId), mainOrderNo, subOrderNo, request.params };
    OrderService::Order order;
    order.owner = userId;
    order.mainOrderNum = mainOrderNo;
    order.giftCoupons = m_giftCoupons;
    bool online = payType == "0";
    order.fields = { { "orderId", sub.orderId }, { "orderNum", subOrderNo }, { "state", online ? "待付款" : "待发货" },
        { "stateId", online ? "1" : "2" }, { "createDate", createDate }, { "payment", payType }, { "ifPay", "0" },
        { "asState", "0" }, { "money", yuan(due) }, { "sendMoney", yuan(deliveryCents) },
        { "couponsId", joined(spent) }, { "couponsMoney", yuan(discount) }, { "cpType", couponType },
        { "sellerId", sellerId }, { "sellerName", sellerName }, { "materials", materials }, { "goodsIds", goodsIds },
        { "goodsPictures", goodsPictures }, { "reviews", "0" }, { "moduleType", "1" }, { "userId", userId },
        { "projectName", param("projectName") }, { "address", param("address") }, { "linkName", param("receiveName") },
        { "linkTel", param("receiveTelphone") }, { "remarks", param("content") },
        { "deliveryType", param("deliveryType") } };
    // A main number is the resident's who first used it: a payment of it pays that resident's orders only.
    auto hold = CouponService::Hold::Taken;
    auto added = m_orders.addOrderTaking(std::move(order), { mainOrderNo, subOrderNo }, [&] {
        if (m_coupons)
            hold = m_coupons->holdFor(userId, subOrderNo, spent, specials);
        else if (!m_goods.takeSpecialOffers(userId, specials, subOrderNo))
            hold = CouponService::Hold::SpecialGone;
        return hold == CouponService::Hold::Taken;
    });
    if (added == OrderService::Added::NumbersTaken)
        return refused("订单号已被使用");
    if (added != OrderService::Added::Added)
        return refused(hold == CouponService::Hold::CouponGone ? "优惠券不可用" : "商品价格已变动");
    ++m_nextOrderId;
    m_subOrders.push_back(sub);
    return listReply("1", sub.orderId, subOrderNo, "");
}

}
