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

std::string couponField(const CouponService::Fields& coupon, const std::string& key)
{
    for (auto& [name, value] : coupon) {
        if (name == key)
            return value;
    }
    return {};
}

// A coupon's kind code, "1" to "5": its "ticketstype", else its "cpType".
std::string couponKind(const CouponService::Fields& coupon)
{
    auto kind = couponField(coupon, "ticketstype");
    return kind.empty() ? couponField(coupon, "cpType") : kind;
}

// The leading whole number of a text ("2", "2.0"), 0 when there is none.
int64_t wholeNumber(const std::string& text)
{
    int64_t value { 0 };
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : 0;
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

OrderSubmitService::OrderSubmitService(const std::filesystem::path&, OrderService& orders, const GoodsService& goods)
    : m_orders(orders)
    , m_goods(goods)
{
}

void OrderSubmitService::install(StandInServer& server)
{
    server.handle(
        kSubmitPath, [this](const RecordedRequest& request) { return uploadOrderDetailForGoodsModel(request); },
        refused);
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

std::optional<int64_t> OrderSubmitService::couponDiscountCents(const std::string& userId, const std::string& sellerId,
    const std::vector<std::string>& couponIds, const std::vector<PricedLine>& lines, int64_t goodsCents,
    int64_t sendCents) const
{
    if (couponIds.empty())
        return 0;
    if (!m_coupons)
        return std::nullopt;
    auto ceiling = goodsCents + sendCents;
    std::vector<CouponService::Fields> coupons;
    for (auto& id : couponIds) {
        if (std::count(couponIds.begin(), couponIds.end(), id) > 1)
            return std::nullopt;
        auto coupon = m_coupons->usableCoupon(userId, id);
        if (!coupon)
            return std::nullopt;
        // A seller's coupon takes money off that seller's goods only; the property's own serve every seller.
        if (auto issuer = couponField(*coupon, "sellerId"); !issuer.empty() && issuer != sellerId)
            return std::nullopt;
        coupons.push_back(std::move(*coupon));
    }
    auto kindOf = couponKind;
    auto amount = [](const CouponService::Fields& coupon) {
        return std::max<int64_t>(0, StoreService::cents(couponField(coupon, "preferentialPrice")).value_or(0));
    };
    // Welfare coupons combine, acting as one worth them all; the other kinds are used one at a time.
    if (coupons.size() > 1) {
        int64_t sum { 0 };
        for (auto& coupon : coupons) {
            if (kindOf(coupon) != "5")
                return std::nullopt;
            sum += amount(coupon);
        }
        return std::min(sum, ceiling);
    }
    auto& coupon = coupons.front();
    auto kind = kindOf(coupon);
    auto threshold = StoreService::cents(couponField(coupon, "conditionsPrice")).value_or(0);
    int64_t off { 0 };
    if (kind == "4") {
        auto buy = wholeNumber(couponField(coupon, "buyNumber"));
        auto given = wholeNumber(couponField(coupon, "givenNumber"));
        for (auto& line : lines) {
            if (line.goodsId == couponField(coupon, "supportGoodsIds") && line.count - buy >= given) {
                off = given * line.priceCents;
                break;
            }
        }
    } else if (kind == "1") {
        if (goodsCents > threshold)
            off = std::min(amount(coupon), ceiling);
    } else if (kind == "5") {
        off = std::min(amount(coupon), ceiling);
    } else if (kind == "2") {
        auto discount = couponField(coupon, "discount");
        if (!discount.empty() && goodsCents > 0 && goodsCents >= threshold) {
            // The percentage still paid, in hundredths of a per cent; the saving rounds half up.
            auto paid = std::clamp<int64_t>(StoreService::cents(discount).value_or(0), 0, 10000);
            off = std::min(goodsCents, (goodsCents * (10000 - paid) + 5000) / 10000);
        }
    } else if (kind == "3") {
        if (!couponField(coupon, "conditionsPrice").empty() && goodsCents > 0 && goodsCents >= threshold)
            off = std::min(amount(coupon), goodsCents);
    }
    return std::clamp<int64_t>(off, 0, ceiling);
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
    // and a special price is taken only while the goods offers one and the resident has not used it.
    int64_t goodsCents { 0 };
    std::string materials;
    std::string sellerName;
    // The goods of the lines and their first pictures, in line order, for the order's detail.
    std::string goodsIds;
    std::string goodsPictures;
    std::vector<PricedLine> priced;
    // The seller's delivery methods offered by the lines' goods, by name; the first of a name wins.
    std::vector<std::pair<std::string, std::optional<int64_t>>> deliveries;
    for (auto& line : *lines) {
        auto goods = m_goods.goods(line.goodsId);
        if (!goods || goods->field("sellerId") != sellerId)
            return refused("商品不属于该商家");
        if (goods->field("isPutGoods") != "1")
            return refused("商品已下架");
        if (!RequestChecks::offersStyle(goods->field("standardModel"), line.style))
            return refused("商品规格有误");
        if (StoreService::cents(goods->field("goodsPrice")) != line.priceCents)
            return refused("商品价格已变动");
        if (line.specialCents
            && (goods->field("specialOfferStatus") != "1" || goods->field("specialOfferBuy") != "0"
                || StoreService::cents(goods->field("specialOfferPrice")) != line.specialCents))
            return refused("商品价格已变动");
        goodsCents += line.specialCents ? *line.specialCents + (line.count - 1) * line.priceCents
                                        : line.count * line.priceCents;
        priced.push_back({ line.goodsId, line.count, line.priceCents });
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
    // pages use, never the app's word.
    auto couponIds = split(param("couponsId"), ',');
    couponIds.erase(std::remove(couponIds.begin(), couponIds.end(), std::string()), couponIds.end());
    auto discount = couponDiscountCents(userId, sellerId, couponIds, priced, goodsCents, deliveryCents);
    if (!discount)
        return refused("优惠券不可用");
    int64_t due = goodsCents + deliveryCents - *discount;
    if (*couponCents != *discount || *payCents != due)
        return refused("订单金额有误");

    std::lock_guard lock(m_mutex);
    // The same submission may have come twice at once; the first one recorded answers both.
    if (auto repeat = repeatOf(request))
        return *repeat;
    if (auto refusal = m_refusedSellers.find(sellerId); refusal != m_refusedSellers.end())
        return refused(refusal->second);
    // The order's detail names the kind of its coupon; several are all welfare coupons.
    std::string couponType;
    if (m_coupons && !couponIds.empty()) {
        if (auto coupon = m_coupons->usableCoupon(userId, couponIds.front()))
            couponType = couponKind(*coupon);
    }
    if (m_coupons && !couponIds.empty() && !m_coupons->spendCoupons(userId, couponIds))
        return refused("优惠券不可用");
    SubOrder sub { "OS" + std::to_string(m_nextOrderId++), mainOrderNo, subOrderNo, request.params };
    OrderService::Order order;
    order.owner = userId;
    order.mainOrderNum = mainOrderNo;
    order.giftCoupons = m_giftCoupons;
    bool online = payType == "0";
    order.fields = { { "orderId", sub.orderId }, { "orderNum", subOrderNo }, { "state", online ? "待付款" : "待发货" },
        { "stateId", online ? "1" : "2" }, { "createDate", now() }, { "payment", payType }, { "ifPay", "0" },
        { "asState", "0" }, { "money", yuan(due) }, { "sendMoney", yuan(deliveryCents) },
        { "couponsId", param("couponsId") }, { "couponsMoney", yuan(*discount) }, { "cpType", couponType },
        { "sellerId", sellerId }, { "sellerName", sellerName }, { "materials", materials }, { "goodsIds", goodsIds },
        { "goodsPictures", goodsPictures }, { "reviews", "0" }, { "moduleType", "1" }, { "userId", userId },
        { "projectName", param("projectName") }, { "address", param("address") }, { "linkName", param("receiveName") },
        { "linkTel", param("receiveTelphone") }, { "remarks", param("content") },
        { "deliveryType", param("deliveryType") } };
    m_orders.addOrder(std::move(order));
    m_subOrders.push_back(sub);
    return listReply("1", sub.orderId, subOrderNo, "");
}

}
