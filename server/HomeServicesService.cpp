/*
 * Serves home-service goods, the service kinds each project offers, and two HTML order pages,
 * built from home-services.xml plus the orders module's bookings. Seeded orders sit in m_orders by
 * orderId; their numbers are claimed in the Books once setBooks is called, and payOrder or
 * settleTrade mark them paid only when the given Settle accepts the order. A page lists entriesOf
 * a member, which orderEntries renders and ordersPage wraps as a list or a table, with a pay
 * button calling the wallet and a script function that marks the row paid.
 */
#include "server/HomeServicesService.h"

#include "server/Books.h"
#include "server/OrderService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"

#include <algorithm>

namespace operatorstub {

namespace {

    constexpr const char* kGoodsPath = "kvtapp/rest/goodsModuleInfo/getServiceGoodModule";
    constexpr const char* kKindsPath = "kvtapp/rest/crmServiceInfo/serviceTypeList";

    Reply xmlReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document(body);
        return reply;
    }

    Reply htmlReply(const std::string& html)
    {
        Reply reply;
        reply.contentType = "text/html;charset=UTF-8";
        reply.body = html;
        return reply;
    }

    // Ids and numbers that can stand in a script call's quotes as they are.
    bool plainWord(const std::string& text)
    {
        // At least one character, and only letters, digits, '_' and '-', so the text cannot break
        // out of the quotes it is put in.
        return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_' || c == '-';
        });
    }

    std::string fieldOf(const std::map<std::string, std::string>& fields, const std::string& key)
    {
        auto found = fields.find(key);
        return found == fields.end() ? std::string() : found->second;
    }

    // What a refund of the order has come to, as its "asState" says; nothing when none was asked.
    std::string refundWords(const std::string& asState)
    {
        // Any other asState, "0" and empty included, gives no words.
        static const std::map<std::string, std::string> words { { "1", "退款中" }, { "2", "退款已拒绝" },
            { "3", "退款已通过" }, { "4", "退款已撤销" }, { "5", "退款已完成" } };
        auto found = words.find(asState);
        return found == words.end() ? std::string() : found->second;
    }

    std::string element(const std::string& name, const std::map<std::string, std::string>& fields)
    {
        std::string text = "  <" + name + ">\n";
        // Fields come out in key order, each value escaped.
        for (auto& [key, value] : fields)
            text += "    <" + key + ">" + SeedXml::escaped(value) + "</" + key + ">\n";
        return text + "  </" + name + ">\n";
    }

}

HomeServicesService::HomeServicesService(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "home-services.xml");
    if (!root)
        return;
    for (auto* service : SeedXml::all(*root, "goods")) {
        auto id = service->field("goodsId");
        m_services[id] = service->fields;
        // The project list only feeds m_kinds and is not sent as a field of the goods.
        m_services[id].erase("projects");
        // "projects": the projects that offer the service, separated by ",".
        auto projects = service->field("projects") + ",";
        for (size_t start = 0, end = 0; (end = projects.find(',', start)) != std::string::npos; start = end + 1) {
            if (end > start)
                m_kinds[projects.substr(start, end - start)].push_back(id);
        }
    }
    for (auto* order : SeedXml::all(*root, "order"))
        m_orders[order->field("orderId")] = { order->field("orderId"), order->field("orderNo"), order->field("money"),
            order->field("memberId"), order->field("goodsId") };
}

void HomeServicesService::install(StandInServer& server)
{
    server.handleReading(kGoodsPath, [this](const RecordedRequest& request) { return serviceGoods(request); });
    server.handleReading(kKindsPath, [this](const RecordedRequest& request) { return serviceTypes(request); });
    server.handleReading(kTabPagePath, [this](const RecordedRequest& request) { return tabPage(request); });
    server.handleReading(kOrderPagePath, [this](const RecordedRequest& request) { return orderPage(request); });
}

void HomeServicesService::setBooks(Books& books)
{
    std::lock_guard lock(m_mutex);
    m_books = &books;
    // Orders added before the books were set are claimed here; those added after it, in addOrder.
    for (auto& [id, order] : m_orders)
        books.claim(order.orderNo, order.memberId);
}

void HomeServicesService::addOrder(const Order& order)
{
    std::lock_guard lock(m_mutex);
    m_orders[order.orderId] = order;
    // A number another resident's trade holds stays theirs: its payment never pays this order.
    if (m_books)
        m_books->claim(order.orderNo, order.memberId);
}

std::optional<HomeServicesService::Order> HomeServicesService::order(const std::string& orderId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_orders.find(orderId);
    if (found == m_orders.end())
        return std::nullopt;
    return found->second;
}

bool HomeServicesService::owes(const std::string& orderNo) const
{
    std::lock_guard lock(m_mutex);
    // An empty number never owes, even when an order has one.
    return !orderNo.empty() && std::any_of(m_orders.begin(), m_orders.end(), [&](const auto& each) {
        return each.second.orderNo == orderNo && !each.second.paid;
    });
}

std::optional<std::map<std::string, std::string>> HomeServicesService::service(const std::string& goodsId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_services.find(goodsId);
    if (found == m_services.end())
        return std::nullopt;
    return found->second;
}

Reply HomeServicesService::serviceGoods(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_services.find(request.param("goodsId").value_or(""));
    if (found == m_services.end())
        return xmlReply("<root>\n</root>\n");
    return xmlReply("<root>\n" + element("goods", found->second) + "</root>\n");
}

Reply HomeServicesService::serviceTypes(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    std::string body = "<root>\n";
    auto found = m_kinds.find(request.param("projectId").value_or(""));
    if (found != m_kinds.end()) {
        for (auto& id : found->second) {
            // at() finds the id: the constructor puts every id of m_kinds into m_services as well.
            auto& service = m_services.at(id);
            // A service lacking "goodsName" or "goodsUrl" gives that field empty.
            body += element("serviceType",
                { { "goodsId", id }, { "goodsName", service.count("goodsName") ? service.at("goodsName") : "" },
                    { "goodsUrl", service.count("goodsUrl") ? service.at("goodsUrl") : "" } });
        }
    }
    return xmlReply(body + "</root>\n");
}

void HomeServicesService::settleTrade(const std::string& orderNo, const Settle& settle)
{
    std::lock_guard lock(m_mutex);
    for (auto& [id, order] : m_orders) {
        // Every unpaid order with this number is paid when settle accepts it; an empty number or
        // an empty settle pays nothing.
        if (!order.paid && !orderNo.empty() && order.orderNo == orderNo && settle && settle(order))
            order.paid = true;
    }
}

Reply HomeServicesService::payAnswer(bool paid)
{
    // "0" answers paid and "1" unpaid.
    return xmlReply(std::string("<list><result>") + (paid ? "0" : "1") + "</result></list>");
}

Reply HomeServicesService::payOrder(const RecordedRequest& request, const Settle& settle)
{
    std::lock_guard lock(m_mutex);
    auto found = m_orders.find(request.param("orderId").value_or(""));
    if (found == m_orders.end())
        return payAnswer(false);
    auto& order = found->second;
    // Counted first, so refused calls are counted too.
    ++order.payCalls;
    if (!order.paid) {
        // An empty settle refuses, and the order stays unpaid.
        if (!(settle && settle(order)))
            return payAnswer(false);
        order.paid = true;
    }
    // A notice told again because its answer never arrived is answered as the first one was.
    ++order.acknowledged;
    return payAnswer(true);
}

std::vector<HomeServicesService::Entry> HomeServicesService::entriesOf(const std::string& memberId) const
{
    std::vector<Entry> entries;
    if (memberId.empty())
        return entries;
    // Asked before this module's lock: the orders module asks this one under its own.
    auto booked = m_orderModule ? m_orderModule->serviceOrdersOf(memberId) : std::vector<OrderService::Fields>();
    std::lock_guard lock(m_mutex);
    for (auto& fields : booked) {
        auto id = fieldOf(fields, "orderId");
        // A booking also held in m_orders is listed once, from m_orders below.
        if (m_orders.count(id))
            continue;
        Entry entry;
        entry.name
            = fieldOf(fields, "serviceName").empty() ? fieldOf(fields, "materials") : fieldOf(fields, "serviceName");
        entry.number = fieldOf(fields, "orderNum");
        entry.money = fieldOf(fields, "money");
        auto state = fieldOf(fields, "state");
        auto asState = fieldOf(fields, "asState");
        bool paid = fieldOf(fields, "ifPay") != "0";
        // Only "0" means unpaid, so a missing "ifPay" counts as paid; example: money "25.50" and
        // state S read "已支付 ￥25.50 · S".
        entry.state = paid ? "已支付 ￥" + entry.money + " · " + state : state;
        if (auto refund = refundWords(asState); !refund.empty())
            entry.state += " · " + refund;
        // Paid online, not paid yet, still open, and no payment of it owed back.
        if (!paid && fieldOf(fields, "payment") == "0" && state != "已关闭" && (asState.empty() || asState == "0"))
            entry.payId = OrderService::pageId(id);
        entries.push_back(std::move(entry));
    }
    for (auto& [id, order] : m_orders) {
        if (order.memberId != memberId)
            continue;
        auto service = m_services.find(order.goodsId);
        auto name = service == m_services.end() ? std::string() : fieldOf(service->second, "goodsName");
        // Own orders show the paid text only when paid, and carry the orderId as payId only while
        // unpaid.
        entries.push_back({ name, order.orderNo, order.money, order.paid ? "已支付 ￥" + order.money : std::string(),
            order.paid ? std::string() : order.orderId });
    }
    return entries;
}

std::string HomeServicesService::orderEntries(const std::string& memberId, Layout layout) const
{
    std::string entries;
    for (auto& order : entriesOf(memberId)) {
        auto number = SeedXml::escaped(order.number);
        auto money = SeedXml::escaped(order.money);
        // The span's id "paid-" plus the number is what the page's result function looks up to
        // mark the row paid.
        std::string state = "<span id=\"paid-" + number + "\">" + SeedXml::escaped(order.state) + "</span>";
        // payId, number and money go into the script unescaped, so the button appears only for
        // plain-word ids and money StoreService::cents accepts; an empty payId, as on a paid
        // entry, never gets one.
        if (plainWord(order.payId) && plainWord(order.number) && StoreService::cents(order.money))
            state += " <button onclick=\"clickOnIOSForOrderInfo('" + order.payId + "','" + order.number + "',"
                + order.money + ")\">去支付</button>";
        // An entry with no name shows as "到家服务".
        auto name = order.name.empty() ? std::string("到家服务") : SeedXml::escaped(order.name);
        if (layout == Layout::Table)
            entries += "<tr><td>" + name + "</td><td>" + number + "</td><td>￥" + money + "</td><td>" + state
                + "</td></tr>\n";
        else
            entries += "<li>" + name + " · 订单编号 " + number + " · ￥" + money + " " + state + "</li>\n";
    }
    return entries;
}

Reply HomeServicesService::ordersPage(const RecordedRequest& request, const PageLook& look) const
{
    auto orders = orderEntries(request.param("memberId").value_or(""), look.layout);
    std::string list;
    // No entries give the page's no-orders sentence instead of an empty list or table.
    if (orders.empty())
        list = std::string("<p>") + look.noOrders + "</p>\n";
    else if (look.layout == Layout::Table)
        list = "<table>\n<tr><th>服务</th><th>订单编号</th><th>金额</th><th></th></tr>\n" + orders + "</table>\n";
    else
        list = "<ul>\n" + orders + "</ul>\n";
    // The wallet's result comes back through the page's own function, which marks the order paid in place.
    return htmlReply(std::string("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + look.title
        + "</title>\n<script>\nfunction " + look.resultFunction + "(state, orderNo, money) {\n"
        + "  if (state === \"1\") { document.getElementById(\"paid-\" + orderNo).textContent = "
          "\"已支付 ￥\" + money; }\n}\n</script>\n</head>\n<body>\n"
        + look.opening + list + look.closing + "</body>\n</html>\n");
}

Reply HomeServicesService::tabPage(const RecordedRequest& request) const
{
    // Built once; the tab page names its result function "alipayinfoIOS" and lists entries, while
    // orderPage uses "alipayinfo" and a table.
    static const PageLook look { "到家服务", "alipayinfoIOS",
        "<h2>到家服务</h2>\n<p>家庭保洁、家电清洗、房屋维修，师傅准时上门。</p>\n<h3>我的订单</h3>\n", "暂无订单",
        Layout::List, "<h3>热门服务</h3>\n<ul>\n<li>家庭保洁 ￥25.50起</li>\n<li>家电清洗 按项目计价</li>\n</ul>\n" };
    return ordersPage(request, look);
}

Reply HomeServicesService::orderPage(const RecordedRequest& request) const
{
    static const PageLook look { "服务订单", "alipayinfo", "<h2>我的服务订单</h2>\n", "暂无服务订单", Layout::Table,
        "" };
    return ordersPage(request, look);
}

}
