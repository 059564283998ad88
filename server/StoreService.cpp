/*
 * Answers the shops' older order and coupon calls from catalogues read once at construction:
 * goods, coupon batches and priced services. An upload is parsed (cents, orderLines) and checked
 * against the catalogue. With an orders module set, it is then handed to that module through
 * recordGoodsOrder or recordServiceOrder before being kept here, so a refusal there leaves no
 * trace here. Every handler and accessor takes m_mutex, which also guards m_nextOrder and the kept
 * orders, and the orders module is called with it held. A repeated order id is answered before any
 * check, by comparing the whole form with the one kept.
 */
#include "server/StoreService.h"

#include "server/OrderService.h"
#include "server/RequestContext.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace operatorstub {

namespace {

    // Returns the first value under key, or empty when there is none, so a missing field and an
    // empty one read alike.
    std::string fieldOf(const StoreService::Fields& fields, const std::string& key)
    {
        for (auto& [name, value] : fields) {
            if (name == key)
                return value;
        }
        return {};
    }

    // Makes one pair per child element in document order, with the value taken through field()
    // under the child's name.
    StoreService::Fields fieldsOf(const SeedXml::Element& element)
    {
        StoreService::Fields fields;
        for (auto& child : element.children)
            fields.emplace_back(child.name, element.field(child.name));
        return fields;
    }

    // Builds one indented element with a child per key, in the order the keys are given and with
    // the values escaped; a key the fields lack gets an empty child.
    std::string elementOf(const std::string& name, const StoreService::Fields& fields, const auto& keys)
    {
        std::string body = "  <" + name + ">";
        for (const auto& each : keys) {
            std::string key(each);
            body += "<" + key + ">" + SeedXml::escaped(fieldOf(fields, key)) + "</" + key + ">";
        }
        return body + "</" + name + ">\n";
    }

    Reply listReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document("<list>\n" + body + "</list>\n");
        return reply;
    }

    Reply stringReply(const std::string& text)
    {
        Reply reply;
        reply.body = SeedXml::document("<string>" + SeedXml::escaped(text) + "</string>\n");
        return reply;
    }

}

std::string StoreService::GoodsOrder::param(const std::string& key) const { return fieldOf(params, key); }
std::string StoreService::ServiceOrder::param(const std::string& key) const { return fieldOf(params, key); }

StoreService::StoreService(const std::filesystem::path& dataDir) { seed(dataDir); }

// A seed file that cannot be read leaves its list empty. Goods and services without a goodsId are
// skipped; coupons are kept whatever they hold.
void StoreService::seed(const std::filesystem::path& dataDir)
{
    if (auto catalogue = SeedXml::read(dataDir / "seed" / "goods.xml")) {
        for (auto& child : catalogue->children) {
            if (child.name == "goods" && !child.field("goodsId").empty())
                m_goods.push_back(fieldsOf(child));
        }
    }
    if (auto stores = SeedXml::read(dataDir / "seed" / "stores.xml")) {
        for (auto& child : stores->children) {
            if (child.name == "coupons")
                m_coupons.push_back(fieldsOf(child));
        }
    }
    if (auto services = SeedXml::read(dataDir / "seed" / "home-services.xml")) {
        for (auto& child : services->children) {
            if (child.name == "goods" && !child.field("goodsId").empty()) {
                // A missing or malformed price becomes no price, which uploadCrmOrder treats as a
                // service ordered without money. The name is pushed in the same step, so both
                // vectors keep one index per service.
                m_servicePrices.emplace_back(child.field("goodsId"), cents(child.field("goodsPrice")));
                m_serviceNames.push_back(child.field("goodsName"));
            }
        }
    }
}

void StoreService::install(StandInServer& server)
{
    server.handle(kUploadGoodsOrderPath, [this](const RecordedRequest& r) { return uploadGoodsOrder(r); });
    server.handle(kUploadCrmOrderPath, [this](const RecordedRequest& r) { return uploadCrmOrder(r); });
    server.handleReading(kVerifyCouponsPath, [this](const RecordedRequest& r) { return verifiCouponsDetail(r); });
}

// Splits at the first dot: "39.9" gives whole "39" and fraction "9", which is padded to "90", so
// 3990. Signs, spaces, a second dot, "39." and ".5" all give none.
std::optional<int64_t> StoreService::cents(const std::string& text)
{
    auto dot = text.find('.');
    auto whole = text.substr(0, dot);
    auto fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    auto digits = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Allowing at most twelve whole digits keeps the whole part times 100 well inside int64_t, so
    // stoll cannot overflow here.
    if (whole.empty() || whole.size() > 12 || fraction.size() > 2 || !digits(whole) || !digits(fraction)
        || (dot != std::string::npos && fraction.empty()))
        return std::nullopt;
    while (fraction.size() < 2)
        fraction += '0';
    return std::stoll(whole) * 100 + std::stoll(fraction);
}

// Walks the comma-separated entries: "g1:39.9:2,g2:5:1" gives g1 at 3990 times 2 and g2 at 500
// times 1. An empty string or a trailing comma yields an empty entry, which has no colon, so the
// whole list is none.
std::optional<std::vector<StoreService::OrderLine>> StoreService::orderLines(const std::string& goodsIds)
{
    std::vector<OrderLine> lines;
    size_t start { 0 };
    // The <= lets the entry after the last comma be read, or the whole string when there is no
    // comma. end is clamped to size, so start then passes it and ends the loop.
    while (start <= goodsIds.size()) {
        auto end = std::min(goodsIds.find(',', start), goodsIds.size());
        auto entry = goodsIds.substr(start, end - start);
        auto first = entry.find(':');
        auto second = first == std::string::npos ? std::string::npos : entry.find(':', first + 1);
        // Exactly three fields: a fourth is no field of this order's lines.
        if (second == std::string::npos || first == 0 || entry.find(':', second + 1) != std::string::npos)
            return std::nullopt;
        auto price = cents(entry.substr(first + 1, second - first - 1));
        auto countText = entry.substr(second + 1);
        int64_t count { 0 };
        auto [tail, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
        // from_chars must consume the whole count text and takes no sign or spaces; the count must
        // lie from 1 to 999.
        if (!price || error != std::errc() || tail != countText.data() + countText.size() || count < 1 || count > 999)
            return std::nullopt;
        lines.push_back({ entry.substr(0, first), *price, count });
        start = end + 1;
    }
    return lines;
}

const StoreService::Fields* StoreService::findGoods(const std::string& goodsId) const
{
    for (auto& goods : m_goods) {
        if (fieldOf(goods, "goodsId") == goodsId)
            return &goods;
    }
    return nullptr;
}

Reply StoreService::uploadGoodsOrder(const RecordedRequest& request)
{
    std::lock_guard lock(m_mutex);
    // No order is ever accepted with an empty id, so an empty id matches no kept order and falls
    // through to the refusal below.
    auto orderId = request.param("orderId").value_or("");
    // An order sent again (its reply was lost) is the order made: the same content is answered as made, anything
    // else under its id is refused.
    for (auto& order : m_goodsOrders) {
        if (order.param("orderId") == orderId)
            return stringReply(order.params == request.params ? "1" : "0");
    }
    auto lines = orderLines(request.param("goodsIds").value_or(""));
    auto total = cents(request.param("totalMoney").value_or(""));
    // An ownerid is required, since it becomes the order's owner in the orders module.
    if (orderId.empty() || request.param("ownerid").value_or("").empty() || !lines || !total)
        return stringReply("0");
    // Each line at its catalogue price times its count: the order's amount is their sum, to the cent.
    int64_t sum { 0 };
    for (auto& line : *lines) {
        auto* goods = findGoods(line.goodsId);
        // A goods that is unknown, off the shelf (isPutGoods other than "1"), or whose catalogue
        // price fails to parse refuses the whole order. The line's price must equal the
        // catalogue's to the cent.
        if (!goods || fieldOf(*goods, "isPutGoods") != "1" || cents(fieldOf(*goods, "goodsPrice")) != line.priceCents)
            return stringReply("0");
        sum += line.priceCents * line.count;
    }
    // The order goes to the orders module only after the sum checks, and is kept here only when
    // that succeeds, so both hold the same accepted orders.
    if (sum != *total || !recordGoodsOrder(request, *lines, sum))
        return stringReply("0");
    m_goodsOrders.push_back({ request.params, std::move(*lines) });
    return stringReply("1");
}

Reply StoreService::uploadCrmOrder(const RecordedRequest& request)
{
    std::lock_guard lock(m_mutex);
    auto orderId = request.param("orderId").value_or("");
    auto serviceId = request.param("serviceId").value_or("");
    // Sent again, the service order of this id is answered as made when its content is the same, else refused.
    for (auto& order : m_serviceOrders) {
        // Repeats are matched by the pair, so the same orderId may be used once for each service.
        if (order.param("orderId") == orderId && order.param("serviceId") == serviceId)
            return stringReply(order.params == request.params ? "1" : "0");
    }
    auto type = request.param("type").value_or("");
    if (orderId.empty() || request.param("userId").value_or("").empty() || (type != "1" && type != "2")
        || (type == "2" && request.param("appointmenTime").value_or("").empty()))
        return stringReply("0");
    auto service = std::find_if(
        m_servicePrices.begin(), m_servicePrices.end(), [&](auto& each) { return each.first == serviceId; });
    if (service == m_servicePrices.end())
        return stringReply("0");
    auto money = request.param("money").value_or("");
    // For a priced service, a missing or invalid money compares as none and fails. For a service
    // without a price, "", "0" and "0.00" all pass.
    bool priceMatches = service->second ? cents(money) == service->second : (money.empty() || cents(money) == 0);
    if (!priceMatches)
        return stringReply("0");
    // Uses the same index into the names vector, which seed fills beside m_servicePrices.
    auto name = m_serviceNames[static_cast<size_t>(service - m_servicePrices.begin())];
    if (!recordServiceOrder(request, name))
        return stringReply("0");
    m_serviceOrders.push_back({ request.params });
    return stringReply("1");
}

namespace {

    // Formats RequestContext::now() in the local time zone, using a strftime-style format.
    std::string timeText(const char* format)
    {
        auto time = std::chrono::system_clock::to_time_t(RequestContext::now());
        std::tm local {};
        localtime_r(&time, &local);
        std::ostringstream text;
        text << std::put_time(&local, format);
        return text.str();
    }

    // 3990 gives "39.90" and 5 gives "0.05"; only non-negative amounts reach here.
    std::string yuanText(int64_t cents)
    {
        std::ostringstream text;
        text << cents / 100 << '.' << std::setw(2) << std::setfill('0') << cents % 100;
        return text.str();
    }

    // Paid online ("0") an order waits for its payment; otherwise it goes ahead at once.
    void setWaiting(OrderService::Order& order, const std::string& payment, const char* goneAhead)
    {
        bool online = payment == "0";
        order.fields["payment"] = payment;
        order.fields["state"] = online ? "待付款" : goneAhead;
        order.fields["stateId"] = online ? "1" : "2";
        order.fields["ifPay"] = "0";
        order.fields["asState"] = "0";
        order.fields["reviews"] = "0";
        order.fields["createDate"] = timeText("%Y-%m-%d %H:%M:%S");
    }

}

// Without an orders module the order counts as recorded. The caller holds m_mutex, so each serial
// is unique; a serial taken for an order the module refuses is not reused.
bool StoreService::recordGoodsOrder(
    const RecordedRequest& request, const std::vector<OrderLine>& lines, int64_t totalCents)
{
    if (!m_orders)
        return true;
    auto param = [&](const char* key) { return request.param(key).value_or(""); };
    auto serial = m_nextOrder++;
    OrderService::Order order;
    order.owner = param("ownerid");
    // The number is "L", then the local time to the second, then 1000 plus the serial (serial 7
    // ends in "1007"), and the id is "OG7". The module checks this number when the order is added.
    auto orderNum = "L" + timeText("%Y%m%d%H%M%S") + std::to_string(1000 + serial);
    order.fields = { { "orderId", "OG" + std::to_string(serial) }, { "orderNum", orderNum }, { "userId", order.owner },
        { "money", yuanText(totalCents) }, { "sendMoney", "0.00" }, { "couponsId", "" }, { "couponsMoney", "0.00" },
        { "moduleType", param("moduleType") }, { "address", param("address") }, { "linkName", param("linkName") },
        { "linkTel", param("linkTel") }, { "remarks", param("remarks") } };
    setWaiting(order, param("payment"), "待发货");
    std::string materials, goodsIds, pictures, sellerId, sellerName;
    for (auto& line : lines) {
        // uploadGoodsOrder found every line's goods in the catalogue, so this lookup cannot be
        // null here.
        auto& goods = *findGoods(line.goodsId);
        if (&line != &lines.front()) {
            materials += ",";
            goodsIds += ",";
            pictures += ",";
        }
        materials += fieldOf(goods, "goodsName") + ":" + yuanText(line.priceCents) + ":" + std::to_string(line.count);
        goodsIds += line.goodsId;
        auto urls = fieldOf(goods, "goodsUrl");
        // Keeps only the first of the comma-separated picture URLs, or the whole field when it has
        // no comma.
        pictures += urls.substr(0, urls.find(','));
        // One order may hold goods of several sellers; it names a seller only when they are all one's.
        bool first = &line == &lines.front();
        // The first line sets the seller, and any later line with another sellerId clears both.
        // Once cleared, a later seller still differs from the empty id, so both stay empty.
        if (first || fieldOf(goods, "sellerId") != sellerId)
            std::tie(sellerId, sellerName) = first ? std::pair(fieldOf(goods, "sellerId"), fieldOf(goods, "sellerName"))
                                                   : std::pair(std::string(), std::string());
    }
    order.fields["materials"] = materials;
    order.fields["goodsIds"] = goodsIds;
    order.fields["goodsPictures"] = pictures;
    order.fields["sellerId"] = sellerId;
    order.fields["sellerName"] = sellerName;
    // Returns false when the module refuses the number, and the caller then answers "0".
    return m_orders->addOrderUnderOwnNumbers(std::move(order), { orderNum });
}

bool StoreService::recordServiceOrder(const RecordedRequest& request, const std::string& serviceName)
{
    if (!m_orders)
        return true;
    auto param = [&](const char* key) { return request.param(key).value_or(""); };
    auto serial = m_nextOrder++;
    OrderService::Order order;
    order.service = true;
    order.owner = param("userId");
    auto orderNum = "K" + timeText("%Y%m%d%H%M%S") + std::to_string(1000 + serial);
    // A service without a price, ordered with empty money, is recorded as "0.00".
    auto money = cents(param("money"));
    order.fields = { { "orderId", "OC" + std::to_string(serial) }, { "orderNum", orderNum }, { "userId", order.owner },
        { "money", yuanText(money.value_or(0)) }, { "serviceId", param("serviceId") }, { "serviceName", serviceName },
        { "materials", serviceName }, { "type", param("type") }, { "appointmenTime", param("appointmenTime") },
        { "address", param("address") }, { "buildingId", param("buildingId") }, { "linkName", param("linkName") },
        { "linkTel", param("linkTel") }, { "remarks", param("remarks") } };
    setWaiting(order, param("payment"), "待处理");
    return m_orders->addOrderUnderOwnNumbers(std::move(order), { orderNum });
}

Reply StoreService::verifiCouponsDetail(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto code = request.param("couponsCode").value_or("");
    std::string body;
    for (auto& coupon : m_coupons) {
        // An empty code matches nothing, even a batch seeded with an empty code. Every batch with
        // the code is listed, each with all its seeded fields in their seeded order.
        if (!code.empty() && fieldOf(coupon, "couponsCode") == code) {
            std::vector<std::string> keys;
            for (auto& field : coupon)
                keys.push_back(field.first);
            body += elementOf("coupons", coupon, keys);
        }
    }
    return listReply(body);
}

// Returns a copy taken under the lock, so a test reads a consistent snapshot while requests go on.
std::vector<StoreService::GoodsOrder> StoreService::goodsOrders() const
{
    std::lock_guard lock(m_mutex);
    return m_goodsOrders;
}

std::vector<StoreService::ServiceOrder> StoreService::serviceOrders() const
{
    std::lock_guard lock(m_mutex);
    return m_serviceOrders;
}

}
