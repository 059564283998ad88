/*
 * Serves the mall's group-buy deals, read from seed/groupbuys.xml, where each "goods" element with
 * a goodsId inside a "project" becomes one deal with its project id, fields and nested shops.
 * Deals are listed, detailed and shown with their shops, and they are also offered to the
 * favourites as type "4". An order is checked against the deal, its sale window and its coupons,
 * then stored in the OrderService together with the coupons it spends. Tickets are made once the
 * order is paid, either through generateTicketsForGroupBuy or when the books report a paid trade.
 * The deals, counters, clock and coupon rules share m_mutex, and every lookup first rewrites named
 * sale windows from the current clock.
 */
#include "server/GroupBuyService.h"
#include "server/Unchanged.h"

#include "server/CouponService.h"
#include "server/GoodsService.h"
#include "server/RequestContext.h"

#include "server/FavouritesService.h"
#include "server/OrderService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"
#include "server/SubmissionKeys.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <numeric>

namespace operatorstub {

namespace {

    // Every handler that install registers has this path prefix.
    constexpr const char* kModule = "kvtapp/rest/goodsModuleInfo/";
    // The favourite type that marks an entry as a group-buy deal rather than a catalogue goods.
    constexpr const char* kGroupBuyFavouriteType = "4";

    // The fields of each list element, sent in this order. totalPage, hasNext and groupBuyState
    // are computed per request; every other field is copied from the deal, and a field the deal
    // lacks is sent empty.
    const char* const kListKeys[] { "goodsId", "goodsUrl", "goodsName", "label", "goodsPrice", "goodsActualPrice",
        "groupBuyDetail", "needAppointment", "supportBack", "shopName", "totalPage", "hasNext", "sellerId",
        "groupBuyState", "residueStartTime", "residueEndTime", "groupBuyStartTime", "groupBuyEndTime" };
    // The detail fields, each copied as stored, including isFavorites; a field the deal lacks is
    // sent empty.
    const char* const kDetailKeys[] { "goodsUrl", "goodsDescription", "goodsName", "goodsPrice", "groupBuyDetail",
        "label", "needAppointment", "supportBack", "shopName", "details", "goodsActualPrice", "groupBuyStartTime",
        "groupBuyEndTime", "isFavorites", "supportCoupons", "sellerId" };

    // Keeps the seed order of the children and leaves out "shop" children, which seed stores
    // separately as the deal's shops.
    GroupBuyService::Fields fieldsOf(const SeedXml::Element& element)
    {
        GroupBuyService::Fields fields;
        for (auto& child : element.children) {
            if (child.name != "shop")
                fields.emplace_back(child.name, element.field(child.name));
        }
        return fields;
    }

    // Values are escaped but keys are not. For example, "goods" with goodsId "7" gives "
    // <goods><goodsId>7</goodsId></goods>" plus a newline.
    std::string elementOf(const std::string& name, const GroupBuyService::Fields& fields)
    {
        std::string body = "  <" + name + ">";
        for (auto& [key, value] : fields)
            body += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
        return body + "</" + name + ">\n";
    }

    Reply listReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document("<list>\n" + body + "</list>\n");
        return reply;
    }

    // The whole text must be a decimal int of at least 1. "0", "-3", "12a", "+5", empty text and
    // values beyond int all give none.
    std::optional<int> positive(const std::optional<std::string>& text)
    {
        if (!text)
            return std::nullopt;
        int value { 0 };
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error != std::errc() || end != text->data() + text->size() || value < 1)
            return std::nullopt;
        return value;
    }

    // "yyyy-MM-dd HH:mm:ss" in local time; none for any other text.
    std::optional<GroupBuyService::Clock::time_point> timeOf(const std::string& text)
    {
        // The %c only succeeds on a character after the seconds, so a trailing extra makes sscanf
        // return 7 and the text is refused; 19 characters is the exact length of the format.
        std::tm parts {};
        char rest { 0 };
        if (text.size() != 19
            || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                   &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &rest)
                != 6)
            return std::nullopt;
        // std::tm counts years from 1900 and months from 0. mktime then normalises out-of-range
        // parts, so "2026-02-30 00:00:00" becomes the second of March.
        parts.tm_year -= 1900;
        parts.tm_mon -= 1;
        // A value of -1 lets mktime decide whether daylight saving time applies at that local
        // time.
        parts.tm_isdst = -1;
        auto seconds = std::mktime(&parts);
        if (seconds == -1)
            return std::nullopt;
        return GroupBuyService::Clock::from_time_t(seconds);
    }

}

// Returns the first pair with that key. A missing field and an empty field both give an empty
// text.
std::string GroupBuyService::Deal::field(const std::string& key) const
{
    for (auto& [name, value] : fields) {
        if (name == key)
            return value;
    }
    return {};
}

// Overwrites the first pair with that key, or appends a new pair at the end so the existing order
// is kept.
void GroupBuyService::Deal::set(const std::string& key, const std::string& value)
{
    for (auto& [name, old] : fields) {
        if (name == key) {
            old = value;
            return;
        }
    }
    fields.emplace_back(key, value);
}

// The deals are seeded before the favourites lookup is registered, so the lookup finds seeded
// deals from the start.
GroupBuyService::GroupBuyService(
    const std::filesystem::path& dataDir, FavouritesService& favourites, OrderService& orders)
    : m_orders(orders)
{
    seed(dataDir);
    // Returns none for an unknown id. The picture is the first one in the comma list, so
    // "a.jpg,b.jpg" gives "a.jpg".
    favourites.addGoodsLookup([this](const std::string& goodsId) -> std::optional<FavouritesService::Favourite> {
        auto found = deal(goodsId);
        if (!found)
            return std::nullopt;
        auto pictures = found->field("goodsUrl");
        return FavouritesService::Favourite { kGroupBuyFavouriteType, goodsId, found->field("goodsName"),
            pictures.substr(0, pictures.find(',')), found->field("goodsActualPrice") };
    });
    // The wallet's notice of a paid trade makes the tickets of the group-buy order of that number.
    m_orders.books().onPaid([this](const std::string& tradeNo) {
        for (auto& orderId : m_orders.groupBuyOrdersNumbered(tradeNo))
            ticketsFor(orderId);
    });
}

// A missing or unreadable file leaves no deals; goods with an empty goodsId are skipped.
void GroupBuyService::seed(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "groupbuys.xml");
    if (!root)
        return;
    for (auto* project : SeedXml::all(*root, "project")) {
        for (auto& child : project->children) {
            if (child.name != "goods" || child.field("goodsId").empty())
                continue;
            Deal deal { project->field("projectId"), fieldsOf(child), {} };
            for (auto& shop : child.children) {
                if (shop.name == "shop")
                    deal.shops.push_back(fieldsOf(shop));
            }
            m_deals.push_back(std::move(deal));
        }
    }
}

// The two handlers that create or change orders are registered with handle; the four read-only
// ones use handleReading.
void GroupBuyService::install(StandInServer& server)
{
    std::string module = kModule;
    server.handleReading(module + "getGoodsModuleListForGroupBuy",
        [this](const RecordedRequest& r) { return getGoodsModuleListForGroupBuy(r); });
    server.handleReading(module + "getGbDetail", [this](const RecordedRequest& r) { return getGbDetail(r); });
    server.handleReading(module + "getGbShops", [this](const RecordedRequest& r) { return getGbShops(r); });
    server.handle(module + "uploadGoodsOrderForGroupBuy",
        [this](const RecordedRequest& r) { return uploadGoodsOrderForGroupBuy(r); });
    server.handle(module + "generateTicketsForGroupBuy",
        [this](const RecordedRequest& r) { return generateTicketsForGroupBuy(r); });
    server.handleReading(
        module + "getOrderListForGroupBuy", [this](const RecordedRequest& r) { return getOrderListForGroupBuy(r); });
}

void GroupBuyService::addDeal(Deal deal)
{
    std::lock_guard lock(m_mutex);
    m_deals.push_back(std::move(deal));
}

// Every deal carrying that goodsId is changed, not only the first.
void GroupBuyService::setDealField(const std::string& goodsId, const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    for (auto& each : m_deals) {
        if (each.field("goodsId") == goodsId)
            each.set(key, value);
    }
}

// Returns a copy, so the caller can keep it after the lock is released.
std::optional<GroupBuyService::Deal> GroupBuyService::deal(const std::string& goodsId) const
{
    std::lock_guard lock(m_mutex);
    if (auto* found = find(goodsId))
        return *found;
    return std::nullopt;
}

void GroupBuyService::setNow(std::function<Clock::time_point()> now)
{
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

void GroupBuyService::setCouponRules(CouponShares shares, CouponSpend spend)
{
    std::lock_guard lock(m_mutex);
    m_couponShares = std::move(shares);
    m_couponSpend = std::move(spend);
}

// A deal may name a sale window ("saleWindow", as the catalogue's goods do) in place of fixed sale times.
void GroupBuyService::followSaleWindows() const
{
    // An empty clock function, for instance one passed to setNow, falls back to the request
    // context's clock. Callers hold m_mutex.
    auto now = m_now ? m_now() : RequestContext::now();
    // Rewrites the stored start and end times of each deal whose saleWindow is a known name, so
    // they track the clock; deals without a known name keep their fixed times.
    for (auto& deal : m_deals) {
        if (auto window = GoodsService::saleWindow(deal.field("saleWindow"), now)) {
            deal.set("groupBuyStartTime", window->first);
            deal.set("groupBuyEndTime", window->second);
        }
    }
}

// Callers hold m_mutex, and the returned pointer into m_deals is only used while that lock is
// held. An empty id matches nothing, even a deal whose goodsId is empty.
const GroupBuyService::Deal* GroupBuyService::find(const std::string& goodsId) const
{
    followSaleWindows();
    for (auto& each : m_deals) {
        if (!goodsId.empty() && each.field("goodsId") == goodsId)
            return &each;
    }
    return nullptr;
}

// The end is checked first: "2" after the end, "3" before the start, and "1" otherwise, which
// includes unreadable or missing times.
std::string GroupBuyService::saleState(const Deal& deal) const
{
    auto now = m_now ? m_now() : RequestContext::now();
    auto start = timeOf(deal.field("groupBuyStartTime"));
    auto end = timeOf(deal.field("groupBuyEndTime"));
    if (end && now > *end)
        return "2";
    if (start && now < *start)
        return "3";
    return "1";
}

// projectId must match exactly, so a missing parameter only matches deals with an empty project
// id; an empty goodsName matches every name.
Reply GroupBuyService::getGoodsModuleListForGroupBuy(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    followSaleWindows();
    auto projectId = request.param("projectId").value_or("");
    auto name = request.param("goodsName").value_or("");
    std::vector<const Deal*> deals;
    for (auto& each : m_deals) {
        if (each.projectId == projectId && each.field("goodsName").find(name) != std::string::npos)
            deals.push_back(&each);
    }
    auto page = positive(request.param("pageNum")).value_or(1);
    auto size = positive(request.param("perSize")).value_or(10);
    // Rounds up: 23 deals with size 10 give 3 pages, and no deals give 0 pages.
    auto totalPages = (deals.size() + static_cast<size_t>(size) - 1) / static_cast<size_t>(size);
    std::string body;
    // A page past the last one gives an empty list. For example, page 2 with size 10 starts at
    // index 10.
    auto first = static_cast<size_t>(page - 1) * static_cast<size_t>(size);
    for (size_t i = first; i < deals.size() && i < first + static_cast<size_t>(size); ++i) {
        auto& deal = *deals[i];
        Fields fields;
        for (auto* key : kListKeys) {
            std::string value = deal.field(key);
            if (std::string(key) == "groupBuyState")
                value = saleState(deal);
            else if (std::string(key) == "totalPage")
                value = std::to_string(totalPages);
            else if (std::string(key) == "hasNext")
                value = static_cast<size_t>(page) < totalPages ? "1" : "0";
            fields.emplace_back(key, value);
        }
        body += elementOf("goods", fields);
    }
    return listReply(body);
}

// An unknown or missing goodsId answers an empty list.
Reply GroupBuyService::getGbDetail(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto* deal = find(request.param("goodsId").value_or(""));
    if (!deal)
        return listReply("");
    Fields fields;
    for (auto* key : kDetailKeys)
        fields.emplace_back(key, deal->field(key));
    return listReply(elementOf("goods", fields));
}

// The shops are sent in seed order, each with its stored fields.
Reply GroupBuyService::getGbShops(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto* deal = find(request.param("goodsId").value_or(""));
    if (!deal)
        return listReply("");
    std::string body;
    for (auto& shop : deal->shops)
        body += elementOf("shop", shop);
    return listReply(body);
}

namespace {

    // Fields such as creator, couponsId, ifPay, money and ticketsMade are stored on the order but
    // are not in this list, so they are never sent.
    const char* const kOrderKeys[] { "orderId", "orderNum", "userId", "address", "linkName", "linkTel", "goodsId",
        "gbTickets", "gbTitle", "totalMoney", "couponsMoney", "payMoney", "needAppointment", "expDate", "isRefund",
        "quantity", "createDate", "orderStatus", "supportBackAtAll", "supportBackAtPast", "quantityRefund",
        "sellerId" };

    // A missing key gives an empty text.
    std::string orderField(const OrderService::Order& order, const std::string& key)
    {
        auto found = order.fields.find(key);
        return found == order.fields.end() ? std::string() : found->second;
    }

    std::string orderElement(const std::string& name, const OrderService::Order& order)
    {
        GroupBuyService::Fields fields;
        for (auto* key : kOrderKeys)
            fields.emplace_back(key, orderField(order, key));
        return elementOf(name, fields);
    }

    // 1234 cents gives "12.34" and 5 gives "0.05".
    std::string yuan(int64_t cents)
    {
        char text[32];
        std::snprintf(
            text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
        return text;
    }

    // Empty pieces are dropped, so "a,,b," gives "a" and "b", and an empty text gives none.
    std::vector<std::string> couponIds(const std::string& text)
    {
        std::vector<std::string> ids;
        size_t start { 0 };
        while (start <= text.size()) {
            auto end = std::min(text.find(',', start), text.size());
            if (end > start)
                ids.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return ids;
    }

    Reply rootReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document("<root>\n" + body + "</root>\n");
        return reply;
    }

}

Reply GroupBuyService::uploadGoodsOrderForGroupBuy(const RecordedRequest& request)
{
    // A submission sent again under its key (its answer was lost) is the order it made, before any check of
    // the deal or the coupons, which that order may have changed: the same form answers that order as it is now,
    // another form is refused.
    auto submission = m_keys.begin(request);
    // With Changed, the same key came with a different form, and the answer is an empty root. With
    // Same, the answer is the recorded order as it is now, or an empty root if it is gone.
    switch (submission.seen()) {
    case SubmissionKeys::Seen::Changed:
        return rootReply("");
    case SubmissionKeys::Seen::Same: {
        auto order = m_orders.order(submission.made());
        return rootReply(order ? orderElement("list", *order) : "");
    }
    // Only a new submission goes on to the checks below.
    case SubmissionKeys::Seen::New:
        break;
    }
    auto param = [&](const char* key) { return request.param(key).value_or(""); };
    auto userId = param("ownerid");
    // "goodsId:unit price:count" of one deal.
    auto goodsIds = param("goodsIds");
    // For example, "G7:12.50:2" gives goodsId "G7", unit "12.50" and count "2"; text without a
    // second colon is refused.
    auto first = goodsIds.find(':');
    auto second = first == std::string::npos ? std::string::npos : goodsIds.find(':', first + 1);
    if (userId.empty() || second == std::string::npos)
        return unchanged(rootReply(""));
    auto goodsId = goodsIds.substr(0, first);
    auto unit = StoreService::cents(goodsIds.substr(first + 1, second - first - 1));
    // Everything after the second colon must be the count, so "2:x" fails.
    auto count = positive(goodsIds.substr(second + 1));
    auto total = StoreService::cents(param("totalMoney"));
    auto discount = StoreService::cents(param("couponsMoney"));
    auto pay = StoreService::cents(param("payMoney"));
    auto ids = couponIds(param("couponsId"));

    // The deal, coupon rules and time are copied under the lock and used after it is released.
    // This way the coupon rules run without m_mutex held, and the order reflects the deal at this
    // moment.
    std::optional<Deal> found;
    CouponShares couponShares;
    CouponSpend couponSpend;
    Clock::time_point now;
    {
        std::lock_guard lock(m_mutex);
        if (auto* each = find(goodsId))
            found = *each;
        couponShares = m_couponShares;
        couponSpend = m_couponSpend;
        now = m_now ? m_now() : RequestContext::now();
    }
    // Orders of 1 to 999 units are accepted.
    if (!found || !unit || !count || *count > 999 || !total || !discount || !pay)
        return unchanged(rootReply(""));
    auto end = timeOf(found->field("groupBuyEndTime"));
    auto start = timeOf(found->field("groupBuyStartTime"));
    // The deal must be within its sale window, and the sent unit price must equal the deal's
    // goodsActualPrice in cents.
    if ((end && now > *end) || (start && now < *start) || StoreService::cents(found->field("goodsActualPrice")) != unit)
        return unchanged(rootReply(""));
    // For example, a unit of 1250 cents times 2 must total 2500; with a discount of 300, pay must
    // be 2200.
    if (*total != *unit * *count || *discount > *total || *pay != *total - *discount)
        return unchanged(rootReply(""));
    // The discount is exactly what the coupons take off by the page's rule; the ones that take money off are
    // spent, the others stay usable.
    CouponService::CouponUse use;
    // Without a coupon-share rule, any coupon id is refused. With no ids, use stays
    // default-constructed and the check below compares the discount with its discountCents.
    if (!ids.empty()) {
        auto shares = couponShares ? couponShares(userId, ids, goodsId, *unit, *count) : std::nullopt;
        auto claimed = shares ? CouponService::couponUse(ids, *shares, *discount) : std::nullopt;
        if (!claimed)
            return unchanged(rootReply(""));
        use = std::move(*claimed);
    }
    if (use.discountCents != *discount)
        return unchanged(rootReply(""));
    // The spent coupon ids are joined with commas.
    std::string spent;
    for (auto& id : use.spent)
        spent += (spent.empty() ? "" : ",") + id;

    OrderService::Order order;
    order.owner = userId;
    order.groupBuy = true;
    {
        std::lock_guard lock(m_mutex);
        // Numbers come from a per-service counter taken under the lock. n = 7 gives "GBO7" and
        // "GB20261200007".
        auto number = m_nextOrder++;
        order.fields["orderId"] = "GBO" + std::to_string(number);
        order.fields["orderNum"] = "GB" + std::to_string(20261200000 + number);
    }
    // The date part of the end time, "yyyy-MM-dd"; a missing end time gives an empty expiry.
    auto expiry = found->field("groupBuyEndTime").substr(0, 10);
    // supportBack "1" sets supportBackAtAll, "2" sets supportBackAtPast, and "3" sets both. A new
    // order has status "5" and ifPay "0" until its tickets are made.
    for (auto& [key, value] : std::initializer_list<std::pair<const char*, std::string>> { { "userId", userId },
             { "address", param("address") }, { "linkName", param("linkName") }, { "linkTel", param("linkTel") },
             { "goodsId", goodsId }, { "gbTickets", "[]" }, { "gbTitle", found->field("goodsName") },
             { "totalMoney", yuan(*total) }, { "couponsMoney", yuan(*discount) }, { "payMoney", yuan(*pay) },
             { "needAppointment", found->field("needAppointment") }, { "expDate", expiry }, { "isRefund", "0" },
             { "quantity", std::to_string(*count) }, { "createDate", CouponService::localTime(now) },
             { "orderStatus", "5" },
             { "supportBackAtAll",
                 found->field("supportBack") == "1" || found->field("supportBack") == "3" ? "1" : "0" },
             { "supportBackAtPast",
                 found->field("supportBack") == "2" || found->field("supportBack") == "3" ? "1" : "0" },
             { "quantityRefund", "0" }, { "sellerId", found->field("sellerId") }, { "creator", param("creator") },
             { "couponsId", spent }, { "ifPay", "0" }, { "money", yuan(*pay) } })
        order.fields[key] = value;
    // The answer body and the numbers are read before the order is moved into the store.
    auto body = orderElement("list", order);
    auto orderNum = order.fields["orderNum"];
    auto orderId = order.fields["orderId"];
    // The order and its coupons are taken together, whole or none, under the order store's lock.
    auto added = m_orders.addOrderTaking(std::move(order), { orderNum },
        [&] { return use.spent.empty() || (couponSpend && couponSpend(userId, use.spent, orderNum)); });
    // On failure nothing is recorded under the submission key, and the coupons are not spent.
    if (added != OrderService::Added::Added)
        return rootReply("");
    // From now on, the same form under this key answers this order instead of making another.
    submission.record(orderId);
    return rootReply(body);
}

// The result stays none for an unknown id, an order that is not a group buy, or an order that
// cannot be paid.
std::optional<OrderService::Order> GroupBuyService::ticketsFor(const std::string& orderId)
{
    std::optional<OrderService::Order> result;
    m_orders.changeOrder(orderId, [&](OrderService::Order& each) {
        if (!each.groupBuy)
            return;
        // Tickets are made once: a second call answers the same ones.
        if (orderField(each, "ticketsMade") != "1") {
            // The order is paid by the payment of its own number, of what it owes, once.
            auto pay = StoreService::cents(orderField(each, "payMoney"));
            // An order counts as paid if it is already flagged, owes zero, or the books settle its
            // own number for its owner and the amount it owes. A payMoney that cannot be read as
            // cents is never paid here.
            bool paid = orderField(each, "ifPay") == "1" || (pay && *pay == 0)
                || (pay && m_orders.books().settle(orderField(each, "orderNum"), each.owner, *pay, { orderId }));
            if (!paid)
                return;
            // An unreadable quantity gives no tickets, so "[]".
            auto count = positive(orderField(each, "quantity")).value_or(0);
            std::string tickets = "[";
            // m_mutex is taken inside the order store's change callback; the upload handler
            // releases m_mutex before it calls the order store.
            std::lock_guard lock(m_mutex);
            for (int i = 0; i < count; ++i) {
                auto id = m_nextTicket++;
                // Ticket number n gives ticketId "T3" and ticketNo "60000003" for n = 3, with both
                // status flags "0".
                tickets += std::string(i ? "," : "") + "{\"ticketId\":\"T" + std::to_string(id) + "\",\"ticketNo\":\""
                    + std::to_string(60000000 + id) + "\",\"ticketStatus\":\"0\",\"isRefundTicket\":\"0\"}";
            }
            each.fields["gbTickets"] = tickets + "]";
            each.fields["ticketsMade"] = "1";
            each.fields["ifPay"] = "1";
            each.fields["orderStatus"] = "3";
        }
        // A second call skips the block above and returns the tickets already made.
        result = each;
    });
    return result;
}

// Answers an empty root when ticketsFor gives none.
Reply GroupBuyService::generateTicketsForGroupBuy(const RecordedRequest& request)
{
    auto result = ticketsFor(request.param("orderId").value_or(""));
    return rootReply(result ? orderElement("groupBuyOrder", *result) : "");
}

Reply GroupBuyService::getOrderListForGroupBuy(const RecordedRequest& request) const
{
    auto userId = request.param("userId").value_or("");
    auto payStatus = request.param("payStatus");
    auto page = positive(request.param("pageNum")).value_or(1);
    auto size = positive(request.param("perSize")).value_or(10);
    std::string body;
    // An empty userId or a page size above 100 answers an empty root.
    if (userId.empty() || size > 100)
        return rootReply("");
    size_t skip = static_cast<size_t>(page - 1) * static_cast<size_t>(size);
    size_t shown { 0 };
    for (auto& order : m_orders.orders()) {
        if (!order.groupBuy || order.owner != userId)
            continue;
        bool paid = orderField(order, "ifPay") == "1";
        // Without payStatus, every order is listed. "1" keeps paid orders, "0" keeps unpaid ones,
        // and any other value keeps none.
        if (payStatus
            && ((*payStatus == "1" && !paid) || (*payStatus == "0" && paid)
                || (*payStatus != "0" && *payStatus != "1")))
            continue;
        // Only matching orders count toward the skip, so page 2 with size 10 passes over the first
        // 10 matches.
        if (skip > 0) {
            --skip;
            continue;
        }
        // Stops once size orders have been added.
        if (shown++ == static_cast<size_t>(size))
            break;
        body += orderElement("groupBuyOrder", order);
    }
    return rootReply(body);
}

}
