/*
 * Answers the resident app's order list, cancel, confirm, track and payment requests over one
 * in-memory store of goods and service orders, seeded from an XML file and guarded by one mutex.
 * Payments go through the shared books: install hooks the books' paid notice to settleTrade and
 * their open-trade question to holdsOpen, so the books call back into this store. For that reason
 * tradesOwedBack and the books' owedBack are asked before the store's lock is taken. Orders a
 * resident has not paid but whose number was paid anyway show as refunded, and home-service web
 * orders are handed to the home-services module with a settler that charges the same books.
 */
#include "server/OrderService.h"

#include "server/CouponService.h"
#include "server/HomeServicesService.h"
#include "server/RequestChecks.h"
#include "server/RequestContext.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"
#include "server/WeChatPayService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string_view>

namespace operatorstub {

namespace {

    Reply xmlReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document(body);
        return reply;
    }

    // Builds one indented XML element with a child per field, in the map's key order; values are
    // escaped, names are used as they stand.
    std::string element(const std::string& name, const OrderService::Fields& fields)
    {
        std::string text = "  <" + name + ">";
        for (auto& [key, value] : fields)
            text += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
        return text + "</" + name + ">\n";
    }

    // Reads a whole positive int: "12" gives 12, while "12x", "0", "-3", an out-of-range value or
    // a missing text give none, since parsing must consume every character and succeed.
    std::optional<int> positive(const std::optional<std::string>& text)
    {
        if (!text)
            return std::nullopt;
        int value = 0;
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error != std::errc() || end != text->data() + text->size() || value <= 0)
            return std::nullopt;
        return value;
    }

    std::string field(const OrderService::Fields& fields, const std::string& key)
    {
        auto found = fields.find(key);
        return found == fields.end() ? std::string() : found->second;
    }

    // The vouchers of several orders paid together as one JSON array; one order's text stays as it is.
    std::string joinedGifts(const std::vector<std::string>& gifts)
    {
        // A single order's text is returned verbatim even if it is not an array; with two or more,
        // any text that does not parse as an array is dropped, so "[a]" and "[b]" join into
        // "[a,b]".
        if (gifts.size() < 2)
            return gifts.empty() ? std::string() : gifts.front();
        auto all = nlohmann::json::array();
        for (auto& text : gifts) {
            // Parsed without exceptions, so bad JSON yields a discarded value that fails is_array
            // instead of throwing.
            auto parsed = nlohmann::json::parse(text, nullptr, false);
            if (parsed.is_array())
                all.insert(all.end(), parsed.begin(), parsed.end());
        }
        return all.dump();
    }

    // Empty pieces are skipped: "a,,b" gives {"a","b"} and an empty text gives no parts, so a
    // stray comma never makes a blank id.
    std::vector<std::string> split(const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        size_t start { 0 };
        while (start <= text.size()) {
            auto end = text.find(separator, start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                parts.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }

    // A submitted goods order's lines, from its goods ids and its "name:price:count[:special]" materials in the
    // same order; none when the two do not match up.
    std::vector<CouponService::OrderLine> orderLines(const OrderService::Fields& fields)
    {
        auto ids = split(field(fields, "goodsIds"), ',');
        auto materials = split(field(fields, "materials"), ',');
        // The ids and materials pair up by position, so differing counts make the lines
        // meaningless.
        if (ids.size() != materials.size())
            return {};
        std::vector<CouponService::OrderLine> lines;
        for (size_t i = 0; i < ids.size(); ++i) {
            auto parts = split(materials[i], ':');
            if (parts.size() != 3 && parts.size() != 4)
                return {};
            auto unit = StoreService::cents(parts[1]);
            auto count = StoreService::cents(parts[2]);
            // The count is read like a price, so it must come out a whole multiple of 100: "2"
            // passes as 2 units, "2.5" is refused.
            if (!unit || !count || *count % 100 != 0)
                return {};
            lines.push_back({ ids[i], *unit, *count / 100 });
        }
        return lines;
    }

    // Cents to a yuan text with two decimals: 1234 gives "12.34", 5 gives "0.05".
    std::string yuanOf(int64_t cents)
    {
        char text[32];
        std::snprintf(
            text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
        return text;
    }

    // Anything but "0" counts as paid, including an order with no "ifPay" field at all.
    bool isPaid(const OrderService::Order& order) { return field(order.fields, "ifPay") != "0"; }

    bool isClosed(const OrderService::Order& order) { return field(order.fields, "state") == "已关闭"; }

    void setState(OrderService::Order& order, const std::string& state, const std::string& stateId)
    {
        order.fields["state"] = state;
        order.fields["stateId"] = stateId;
    }

}

OrderService::OrderService(
    const std::filesystem::path& dataDir, const WeChatPayService& weChatPay, HomeServicesService& homeServices)
    : m_homeServices(homeServices)
    , m_books(weChatPay)
{
    // A missing or unreadable seed file leaves the store empty.
    auto root = SeedXml::read(dataDir / "seed" / "orders.xml");
    if (!root)
        return;
    for (auto* owner : SeedXml::all(*root, "owner")) {
        auto userId = owner->field("userId");
        for (auto& child : owner->children) {
            if (child.name != "crmOrder")
                continue;
            Order order;
            // The "kind" child only chooses goods or service and is not kept among the fields;
            // seeded orders are never group-buy and have no main number.
            order.service = child.field("kind") == "service";
            order.owner = userId;
            for (auto& part : child.children) {
                if (part.name == "track")
                    order.track.push_back(part.fields);
                else if (part.name == "giftCoupons")
                    order.giftCoupons = child.field("giftCoupons");
                else if (part.name != "kind")
                    order.fields[part.name] = child.field(part.name);
            }
            // Set after the children so the owner's user id wins over any "userId" child.
            order.fields["userId"] = userId;
            // Each seeded number is claimed for its resident so another resident's later order
            // cannot take it.
            claimNumbers(order);
            m_orders.push_back(std::move(order));
        }
    }
}

void OrderService::install(StandInServer& server)
{
    server.handle(kGoodsListPath, [this](const RecordedRequest& request) { return listPage(request, false); });
    server.handle(kServiceListPath, [this](const RecordedRequest& request) { return listPage(request, true); });
    server.handle(kCancelPath, [this](const RecordedRequest& request) { return cancelOrder(request); });
    server.handle(kConfirmPath, [this](const RecordedRequest& request) { return confirmOrder(request); });
    server.handle(kTrackPath, [this](const RecordedRequest& request) { return orderTrack(request); });
    server.handle(kPayByNumberPath, [this](const RecordedRequest& request) { return payOrderByOrderNo(request); });
    server.handle(kPayPath, [this](const RecordedRequest& request) { return payOrder(request); });
    server.handle(
        Books::kAlipayNotifyPath, [this](const RecordedRequest& request) { return m_books.alipayNotice(request); });
    server.handle(
        Books::kWeChatNotifyPath, [this](const RecordedRequest& request) { return m_books.weChatNotice(request); });
    // The books call these back: a paid trade settles its orders here, and the books ask whether
    // this module still awaits a trade.
    m_books.onPaid([this](const std::string& tradeNo) { settleTrade(tradeNo); });
    m_books.onOpen([this](const std::string& tradeNo) { return holdsOpen(tradeNo); });
}

bool OrderService::holdsOpen(const std::string& tradeNo) const
{
    // An empty number never names an open order, so it is never held.
    if (tradeNo.empty())
        return false;
    {
        std::lock_guard lock(m_mutex);
        bool open = std::any_of(m_orders.begin(), m_orders.end(), [&](const Order& each) {
            return !isPaid(each) && !isClosed(each)
                && (field(each.fields, "orderNum") == tradeNo || each.mainOrderNum == tradeNo);
        });
        if (open)
            return true;
    }
    // The store's lock is released before asking the home-services module, which only decides when
    // no order here holds the trade.
    return m_homeServices.owes(tradeNo);
}

std::set<std::string> OrderService::tradesOwedBack() const
{
    std::set<std::string> trades;
    // Not another resident's payment of the trade: that is owed back to them, and listed where they look.
    for (auto& payment : m_books.owedBack()) {
        // Stray payments are left out, so a trade listed here is one owed back to the order's own
        // resident.
        if (!payment.stray)
            trades.insert(payment.tradeNo);
    }
    return trades;
}

bool OrderService::owedBackOn(const Order& order, const std::set<std::string>& trades)
{
    auto number = field(order.fields, "orderNum");
    // Matches the order's own number or the main number it was submitted under; empty numbers
    // never match.
    return (!number.empty() && trades.count(number))
        || (!order.mainOrderNum.empty() && trades.count(order.mainOrderNum));
}

void OrderService::claimNumbers(const Order& order)
{
    m_books.claim(field(order.fields, "orderNum"), order.owner);
    m_books.claim(order.mainOrderNum, order.owner);
}

void OrderService::setOrders(std::vector<Order> orders)
{
    std::lock_guard lock(m_mutex);
    // Replaced orders are claimed again, so every seeded or test order owns its numbers in the
    // books.
    m_orders = std::move(orders);
    for (auto& each : m_orders)
        claimNumbers(each);
}

std::optional<OrderService::Order> OrderService::order(const std::string& orderId) const
{
    std::lock_guard lock(m_mutex);
    for (auto& each : m_orders) {
        if (field(each.fields, "orderId") == orderId)
            return each;
    }
    return std::nullopt;
}

void OrderService::addOrder(Order order)
{
    std::lock_guard lock(m_mutex);
    claimNumbers(order);
    // Inserted at the front to keep the store newest first, which the list pages and
    // serviceOrdersOf rely on.
    m_orders.insert(m_orders.begin(), std::move(order));
}

bool OrderService::changeOrder(const std::string& orderId, const std::function<void(Order&)>& change)
{
    std::lock_guard lock(m_mutex);
    Order* order = find(orderId);
    if (!order)
        return false;
    // Runs under the lock, so the change must not call back into this module's locking methods.
    change(*order);
    return true;
}

std::vector<OrderService::Order> OrderService::orders() const
{
    std::lock_guard lock(m_mutex);
    return m_orders;
}

std::vector<std::string> OrderService::groupBuyOrdersNumbered(const std::string& orderNum) const
{
    std::vector<std::string> ids;
    std::lock_guard lock(m_mutex);
    for (auto& order : m_orders) {
        // An empty number matches nothing, even orders with no number.
        if (order.groupBuy && !orderNum.empty() && field(order.fields, "orderNum") == orderNum)
            ids.push_back(field(order.fields, "orderId"));
    }
    return ids;
}

void OrderService::setWalletLedger(std::filesystem::path file) { m_books.setWalletLedger(std::move(file)); }

OrderService::Order* OrderService::find(const std::string& orderId)
{
    for (auto& each : m_orders) {
        // An empty id never matches, so a request without "orderId" finds no order.
        if (!orderId.empty() && field(each.fields, "orderId") == orderId)
            return &each;
    }
    return nullptr;
}

Reply OrderService::listPage(const RecordedRequest& request, bool service) const
{
    // Asked before the store's lock: the books ask this module which trades it holds open.
    auto owed = tradesOwedBack();
    std::lock_guard lock(m_mutex);
    auto list = request.param(service ? "orderStatu" : "orderType");
    auto pageNum = positive(request.param("pageNum"));
    // A missing size means 10; "perSize" above kMaxPageSize, or a page or size that is not
    // positive, gives an empty page.
    auto perSize = positive(request.param("perSize").value_or("10"));
    auto userId = request.param("userId").value_or("");
    std::string body = "<root>\n";
    // The service list only answers for module "6"; the goods list has no such parameter.
    bool moduleOk = !service || request.param("moduleType") == "6";
    if (moduleOk && pageNum && perSize && *perSize <= kMaxPageSize && (list == "0" || list == "1")) {
        // The first matching orders are skipped: page 3 with size 10 skips 20 and shows the next
        // 10.
        size_t skip = static_cast<size_t>(*pageNum - 1) * static_cast<size_t>(*perSize);
        size_t shown = 0;
        for (auto& each : m_orders) {
            // Only orders of this kind and resident count toward paging; list "1" keeps just the
            // paid ones, and group-buys never show here.
            if (each.service != service || each.groupBuy || each.owner != userId || (list == "1" && !isPaid(each)))
                continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            // The counter is checked before it grows, so exactly perSize orders are written before
            // the loop stops.
            if (shown++ == static_cast<size_t>(*perSize))
                break;
            Fields shown;
            // The shown copy lives until element has read it, which the returned reference needs.
            body += element("crmOrder", shownFields(each, owed, shown));
        }
    }
    return xmlReply(body + "</root>\n");
}

const OrderService::Fields& OrderService::shownFields(
    const Order& order, const std::set<std::string>& owed, Fields& shown)
{
    // An unpaid order whose payment came anyway (it was closed meanwhile) shows that payment refunded.
    auto asState = field(order.fields, "asState");
    // The original fields are returned unless the order is unpaid, has no after-sale state yet
    // ("0" or empty), and a payment of its number is owed back.
    if (isPaid(order) || !(asState.empty() || asState == "0") || !owedBackOn(order, owed))
        return order.fields;
    // Copied into the caller's map so the stored order keeps its own "asState".
    shown = order.fields;
    shown["asState"] = kRefundedAsState;
    return shown;
}

std::vector<OrderService::Fields> OrderService::serviceOrdersOf(const std::string& owner) const
{
    // Asked before the store's lock, as the lists ask it.
    auto owed = tradesOwedBack();
    std::lock_guard lock(m_mutex);
    std::vector<Fields> orders;
    for (auto& each : m_orders) {
        // An empty owner never matches, even orders without one.
        if (each.service && !each.groupBuy && !owner.empty() && each.owner == owner) {
            Fields shown;
            orders.push_back(shownFields(each, owed, shown));
        }
    }
    return orders;
}

namespace {

    constexpr std::string_view kPageIdPrefix { "page-" };

}

std::string OrderService::pageId(const std::string& orderId) { return std::string(kPageIdPrefix) + orderId; }

std::optional<std::string> OrderService::orderIdOfPage(const std::string& id)
{
    // "page-42" gives "42"; the bare prefix or any other text gives none.
    if (!id.starts_with(kPageIdPrefix) || id.size() == kPageIdPrefix.size())
        return std::nullopt;
    return id.substr(kPageIdPrefix.size());
}

Reply OrderService::cancelOrder(const RecordedRequest& request)
{
    std::lock_guard lock(m_mutex);
    auto* found = find(request.param("orderId").value_or(""));
    // Another resident's request is treated as naming no order at all.
    if (found && RequestChecks::namesAnotherResident(request, found->owner))
        found = nullptr;
    bool done = false;
    if (found) {
        auto state = field(found->fields, "state");
        // Payment "0" is taken here as paying online, the rule that decides which states may still
        // be cancelled.
        bool online = field(found->fields, "payment") == "0";
        bool paid = isPaid(*found);
        // What the footer offers: an unpaid order before it ships, a service order before it is handled.
        done = found->service ? (state == "待处理" || (online && !paid && state != "已关闭" && state != "已完成"))
                              : (!paid && (online ? state == "待付款" : state == "待发货"));
        if (done) {
            // Closing also frees the number for the books: holdsOpen no longer counts a closed
            // order, so a later payment of it is owed back.
            setState(*found, "已关闭", "7");
            // What an unpaid order held was never paid for: its coupons and special units come back.
            if (m_coupons && !paid)
                m_coupons->giveBackFor(found->owner, field(found->fields, "orderNum"));
        }
    }
    if (!done)
        RequestContext::changedNothing();
    return xmlReply(std::string("<string>") + (done ? "1" : "0") + "</string>");
}

Reply OrderService::confirmOrder(const RecordedRequest& request)
{
    std::lock_guard lock(m_mutex);
    auto* found = find(request.param("orderId").value_or(""));
    // Only a goods order in the "待收货" state can be confirmed, and only by its own resident.
    bool done = found && !RequestChecks::namesAnotherResident(request, found->owner) && !found->service
        && field(found->fields, "state") == "待收货";
    if (done) {
        setState(*found, "已完成", "5");
        // Confirming also marks the order paid, so it appears in list "1" afterwards.
        found->fields["ifPay"] = "1";
    } else {
        RequestContext::changedNothing();
    }
    return xmlReply(std::string("<string>") + (done ? "1" : "0") + "</string>");
}

Reply OrderService::orderTrack(const RecordedRequest& request) const
{
    // Asked before locking, for the same reason as the list pages.
    auto owed = m_books.owedBack();
    std::lock_guard lock(m_mutex);
    std::string body = "<root>\n";
    for (auto& each : m_orders) {
        if (field(each.fields, "orderId") != request.param("orderId").value_or(""))
            continue;
        // A request naming another resident gets an empty root, the answer for an unknown order.
        if (RequestChecks::namesAnotherResident(request, each.owner))
            break;
        for (auto& step : each.track)
            body += element("result", step);
        // What the wallet took under the order's number and paid nothing with goes back the way it came.
        for (auto& payment : owed) {
            // Only the order's own resident's payments of its own or main number are added as
            // steps, with "?" when the books hold no amount.
            if (payment.tradeNo.empty() || payment.stray
                || (payment.tradeNo != field(each.fields, "orderNum") && payment.tradeNo != each.mainOrderNum))
                continue;
            auto amount = payment.cents ? yuanOf(*payment.cents) : std::string("?");
            body += element("result",
                { { "trackDesc",
                      "收到订单号 " + payment.tradeNo + " 的付款 ¥" + amount + "，没有用于任何订单，"
                          + Books::backWords(payment) },
                    { "submitDate", "" } });
        }
        // Order ids are taken as unique: the first match ends the search.
        break;
    }
    return xmlReply(body + "</root>\n");
}

bool OrderService::walletPaid(const std::string& orderNum) const { return m_books.walletPaid(orderNum); }

std::vector<OrderService::Payment> OrderService::payments() const { return m_books.payments(); }

bool OrderService::takePayment(const std::string& tradeNo, int64_t dueCents, const std::vector<Order*>& orders)
{
    if (tradeNo.empty() || orders.empty())
        return false;
    std::vector<std::string> ids;
    for (auto* order : orders) {
        // Every order settled by one payment must belong to the first order's resident, or nothing
        // is taken.
        if (order->owner != orders.front()->owner)
            return false;
        ids.push_back(field(order->fields, "orderId"));
    }
    // The books decide whether the trade's unused payment matches dueCents and record it against
    // these order ids.
    return m_books.settle(tradeNo, orders.front()->owner, dueCents, ids);
}

bool OrderService::numbersFreeFor(const std::string& owner, const std::vector<std::string>& numbers) const
{
    std::lock_guard lock(m_mutex);
    return numbersFree(owner, numbers);
}

bool OrderService::numbersFree(const std::string& owner, const std::vector<std::string>& numbers) const
{
    // A number another road gave to another resident (a bill payment's serial number) is theirs too.
    for (auto& number : numbers) {
        // First the books' claims, which cover numbers given out by other roads than this store.
        auto claimed = number.empty() ? std::string() : m_books.ownerOf(number);
        if (!claimed.empty() && claimed != owner)
            return false;
    }
    // Then this store's orders of other residents, matched on own or main number; the resident's
    // own orders never block them.
    for (auto& each : m_orders) {
        if (each.owner == owner)
            continue;
        for (auto& number : numbers) {
            if (!number.empty() && (field(each.fields, "orderNum") == number || each.mainOrderNum == number))
                return false;
        }
    }
    return true;
}

bool OrderService::addOrderUnderOwnNumbers(Order order, const std::vector<std::string>& numbers)
{
    return addOrderTaking(std::move(order), numbers, {}) == Added::Added;
}

OrderService::Added OrderService::addOrderTaking(
    Order order, const std::vector<std::string>& numbers, const std::function<bool()>& take)
{
    std::lock_guard lock(m_mutex);
    // Checked and committed under one lock, so no other order can claim the numbers between the
    // check and the insert.
    if (!numbersFree(order.owner, numbers))
        return Added::NumbersTaken;
    // take runs only after the numbers pass, so a refused number never takes coupons or
    // special-price units.
    if (take && !take())
        return Added::Refused;
    claimNumbers(order);
    m_orders.insert(m_orders.begin(), std::move(order));
    return Added::Added;
}

int64_t OrderService::dueCents(const Order& order) const
{
    // An amount that does not read is never nothing to pay.
    auto recorded = StoreService::cents(field(order.fields, "money"));
    // An unreadable amount owes 1 cent, so it can never be marked paid without a payment.
    if (!recorded)
        return 1;
    // The app names the coupons and what they take off; a group-buy order's were checked when it was made.
    auto claimed = StoreService::cents(field(order.fields, "couponsMoney")).value_or(0);
    if (order.groupBuy || claimed <= 0)
        return *recorded;
    // The claimed coupon amount is added back and only what the coupon module confirms is taken
    // off again: money 80.00, couponsMoney 20.00 and sendMoney 5.00 give a 100.00 total with 95.00
    // of goods; if the coupons are worth 15.00, 85.00 is due.
    auto total = *recorded + claimed;
    auto send = StoreService::cents(field(order.fields, "sendMoney")).value_or(0);
    auto worth = m_coupons ? m_coupons->orderDiscountCents(order.owner, field(order.fields, "orderNum"),
                     split(field(order.fields, "couponsId"), ','),
                     { field(order.fields, "sellerId"), orderLines(order.fields), total - send, send })
                           : std::nullopt;
    // The discount is never more than the app claimed, and none is allowed when there is no coupon
    // module or it answers none.
    return total - std::min(claimed, worth.value_or(0));
}

void OrderService::markPaid(Order& order)
{
    order.fields["ifPay"] = "1";
    // Only a waiting order moves on: goods go to "待发货", service orders to "待处理", both with stateId
    // "2"; other states keep theirs.
    if (field(order.fields, "state") == "待付款")
        order.service ? setState(order, "待处理", "2") : setState(order, "待发货", "2");
}

std::optional<std::vector<std::string>> OrderService::payByNumber(const std::string& orderNo)
{
    // One order's own number, or the main number of the sub-orders submitted together, which are paid together.
    // Group-buy orders are paid on their own road, with their tickets.
    std::vector<Order*> found;
    for (auto& each : m_orders) {
        // Service and group-buy orders are excluded, and an empty number matches nothing.
        if (!each.service && !each.groupBuy && !orderNo.empty()
            && (field(each.fields, "orderNum") == orderNo || each.mainOrderNum == orderNo))
            found.push_back(&each);
    }
    // A closed order is paid no more; a notice for orders paid already is answered as paid, with no second gift.
    std::vector<Order*> open;
    bool anyPaid { false };
    int64_t due { 0 };
    for (auto* each : found) {
        if (isPaid(*each)) {
            anyPaid = true;
        } else if (!isClosed(*each)) {
            open.push_back(each);
            due += dueCents(*each);
        }
    }
    // With nothing open, a number whose orders were paid answers with no gifts and an unknown or
    // all-closed one is refused; with open orders, a positive total must be taken from the books
    // as one payment, while a zero total needs none.
    if (open.empty() ? !anyPaid : (due > 0 && !takePayment(orderNo, due, open)))
        return std::nullopt;
    std::vector<std::string> gifts;
    for (auto* each : open) {
        markPaid(*each);
        if (!each->giftCoupons.empty()) {
            // Vouchers are handed out only for orders this call paid, so a repeated notice gives
            // no second gift.
            gifts.push_back(each->giftCoupons);
            // What the payment announces is given: the vouchers reach the resident's coupons.
            if (m_coupons)
                m_coupons->giveVouchers(each->owner, field(each->fields, "orderNum"), each->giftCoupons);
        }
    }
    return gifts;
}

Reply OrderService::payOrderByOrderNo(const RecordedRequest& request)
{
    std::lock_guard lock(m_mutex);
    auto gifts = payByNumber(request.param("orderNo").value_or(""));
    if (!gifts)
        return xmlReply("<list><result>0</result></list>");
    // The joined vouchers are escaped into text, since they are JSON inside XML.
    return xmlReply("<list><result>1</result><coupons>" + SeedXml::escaped(joinedGifts(*gifts)) + "</coupons></list>");
}

void OrderService::settleTrade(const std::string& tradeNo)
{
    {
        std::lock_guard lock(m_mutex);
        // payByNumber runs only when an open goods order holds the trade, so a notice for an
        // already paid number does nothing here.
        bool goods = std::any_of(m_orders.begin(), m_orders.end(), [&](const Order& each) {
            return !each.service && !each.groupBuy && !isPaid(each) && !isClosed(each)
                && (field(each.fields, "orderNum") == tradeNo || each.mainOrderNum == tradeNo);
        });
        if (goods)
            payByNumber(tradeNo);
        for (auto& each : m_orders) {
            // Service orders the home-services module holds are left to it; each other open
            // service order of the number is paid one by one.
            if (each.service && field(each.fields, "orderNum") == tradeNo && !isPaid(each) && !isClosed(each)
                && !m_homeServices.order(field(each.fields, "orderId")))
                payServiceOrder(each);
        }
    }
    // Called after the store's lock is released, so the home-services module and the settler can
    // take the books without this lock held.
    m_homeServices.settleTrade(tradeNo, homeServiceSettler());
}

HomeServicesService::Settle OrderService::homeServiceSettler()
{
    return [this](const HomeServicesService::Order& order) {
        // As with goods, an unreadable amount owes 1 cent; a zero or negative amount settles
        // without any payment.
        auto due = StoreService::cents(order.money).value_or(1);
        // The settled id is the web order's id prefixed with "web-".
        return due <= 0 || m_books.settle(order.orderNo, order.memberId, due, { "web-" + order.orderId });
    };
}

bool OrderService::payServiceOrder(Order& order)
{
    auto due = StoreService::cents(field(order.fields, "money")).value_or(1);
    // A service order's "money" is taken as it stands, with no coupon reckoning.
    bool done = due <= 0 || takePayment(field(order.fields, "orderNum"), due, { &order });
    if (done)
        markPaid(order);
    return done;
}

Reply OrderService::payOrder(const RecordedRequest& request)
{
    auto orderId = request.param("orderId").value_or("");
    // A page id is answered on the web road only when the home-services module does not hold that
    // id itself.
    if (auto booked = orderIdOfPage(orderId); booked && !m_homeServices.order(orderId)) {
        // A service order paid from a web page is answered on the web orders' road, paid by the same books.
        std::lock_guard lock(m_mutex);
        auto* found = find(*booked);
        bool done = found && found->service && !m_homeServices.order(*booked) && !isClosed(*found)
            && (isPaid(*found) || payServiceOrder(*found));
        return HomeServicesService::payAnswer(done);
    }
    {
        std::lock_guard lock(m_mutex);
        auto* found = find(orderId);
        if (found && !m_homeServices.order(orderId)) {
            // An order is paid once; the notice of one paid already (by the wallet's own notice, or an earlier
            // notice whose answer was lost) is answered as paid.
            bool done = found->service && !isClosed(*found) && (isPaid(*found) || payServiceOrder(*found));
            return xmlReply(std::string("<string>") + (done ? "1" : "0") + "</string>");
        }
    }
    // The home-service web orders, and orders no store knows, get the home-services module's answer.
    return m_homeServices.payOrder(request, homeServiceSettler());
}

}
