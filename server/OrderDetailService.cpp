/*
 * Answers order-detail requests and keeps residents' comments on order lines, reading and changing
 * the orders through OrderService. Every request goes through findOrder, which hides an order that
 * belongs to a resident other than the one the request names. Detail answers rebuild an order's
 * lines with detailLines, turn them into JSON with detailLayout, and wrap the result in SeedXml.
 * saveEvaluations checks the parameters first, then the photo uploads, and then changes the order
 * inside changeOrder; it records the evaluation under m_mutex only if that change took. The
 * constructor gives SuggestionService an ownership callback that reads the same order store.
 */
#include "server/OrderDetailService.h"

#include "server/RequestChecks.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/SuggestionService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace operatorstub {

namespace {

    // The keys detailLayout writes for each line, in this order; a key the line lacks is written
    // as "", so every object carries all seven.
    const char* const kLineKeys[] { "goodsId", "goodsName", "numbers", "unitPrice", "goodsUrl", "reviews", "asState" };

    Reply xmlReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document(body);
        return reply;
    }

    // The "result" element is "1" when the change was kept, else "0".
    Reply resultReply(bool done)
    {
        return xmlReply(std::string("<root>\n  <list><result>") + (done ? "1" : "0") + "</result></list>\n</root>\n");
    }

    // A missing key reads as "", so callers cannot tell an absent field from an empty one.
    std::string field(const OrderService::Fields& fields, const std::string& key)
    {
        auto found = fields.find(key);
        return found == fields.end() ? std::string() : found->second;
    }

    // Empty parts are kept because the loop runs while start <= size: "a," gives {"a",""}, "a,,b"
    // gives {"a","","b"}, and "" gives {""}.
    std::vector<std::string> split(const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= text.size()) {
            auto end = text.find(separator, start);
            if (end == std::string::npos)
                end = text.size();
            parts.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }

    // Values are XML-escaped but keys are written as they are.
    std::string element(const std::string& name, const OrderService::Fields& fields)
    {
        std::string text = "  <" + name + ">";
        for (auto& [key, value] : fields)
            text += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
        return text + "</" + name + ">\n";
    }

    // The order the request asks for, unless the request names a resident whose order it is not.
    std::optional<OrderService::Order> findOrder(
        const OrderService& orders, const RecordedRequest& request, std::string orderId)
    {
        // An empty id yields nothing without asking the store.
        if (orderId.empty())
            return std::nullopt;
        auto order = orders.order(orderId);
        // Another resident's order is hidden exactly as an unknown one is.
        if (order && RequestChecks::namesAnotherResident(request, order->owner))
            return std::nullopt;
        return order;
    }

    std::optional<OrderService::Order> findOrder(const OrderService& orders, const RecordedRequest& request)
    {
        return findOrder(orders, request, request.param("orderId").value_or(""));
    }

}

OrderDetailService::OrderDetailService(OrderService& orders, SuggestionService& files)
    : m_orders(orders)
    , m_files(files)
{
    // Arbitration is asked through the feedback operation, which learns here whose the orders are.
    OrderService* store = &orders;
    // The callback captures the store rather than this; a group-buy order, or an empty user id,
    // never counts as owned.
    m_files.ownsOrder = [store](const std::string& orderId, const std::string& userId) {
        auto order = store->order(orderId);
        return order && !order->groupBuy && !userId.empty() && order->owner == userId;
    };
}

void OrderDetailService::install(StandInServer& server)
{
    server.handleReading(kDetailPath, [this](const RecordedRequest& request) { return getOrderDetail(request); });
    server.handleReading(
        kGroupBuyDetailPath, [this](const RecordedRequest& request) { return getOrderDetailForGroupBuy(request); });
    // The evaluations handler asks this server at each request whether each registered photo was
    // uploaded.
    const StandInServer* files = &server;
    server.handle(
        kEvaluationsPath, [this, files](const RecordedRequest& request) { return saveEvaluations(*files, request); });
}

std::vector<OrderDetailService::Evaluation> OrderDetailService::evaluations() const
{
    // Returns a copy taken under the lock, so callers never see a vector that is still being
    // appended to.
    std::lock_guard lock(m_mutex);
    return m_evaluations;
}

std::vector<OrderService::Fields> OrderDetailService::detailLines(const OrderService::Order& order)
{
    std::vector<OrderService::Fields> lines;
    auto stored = field(order.fields, "detailMaterials");
    if (!stored.empty()) {
        // Parsing is done without exceptions: bad JSON, or JSON that is not an array, falls
        // through to the list layout below.
        auto parsed = nlohmann::json::parse(stored, nullptr, false);
        if (parsed.is_array()) {
            for (auto& object : parsed) {
                if (!object.is_object())
                    continue;
                OrderService::Fields line;
                for (auto& [key, value] : object.items())
                    line[key] = value.is_string() ? value.get<std::string>() : value.dump();
                lines.push_back(std::move(line));
            }
            // A stored array is final even when it is empty; "materials" is not consulted.
            return lines;
        }
    }
    auto orderId = field(order.fields, "orderId");
    auto ids = split(field(order.fields, "goodsIds"), ',');
    // The id comes from the entry's part before ":", so "17:2" gives "17"; when there is no such
    // entry, or it is empty, order "A9" at index 1 gives "A9-2".
    auto idOf = [&](size_t index) {
        if (index < ids.size()) {
            auto id = split(ids[index], ':').front();
            if (!id.empty())
                return id;
        }
        return orderId + "-" + std::to_string(index + 1);
    };
    // Any "reviews" value other than "1" is normalised to "0".
    auto reviews = field(order.fields, "reviews") == "1" ? "1" : "0";
    auto asState = field(order.fields, "asState");
    auto materials = field(order.fields, "materials");
    // A service order is always a single line with a quantity of "1" and the order's "money" as
    // its price.
    if (order.service) {
        auto name = field(order.fields, "serviceName");
        auto serviceId = field(order.fields, "serviceId");
        lines.push_back(
            { { "goodsId", serviceId.empty() ? idOf(0) : serviceId }, { "goodsName", name.empty() ? materials : name },
                { "numbers", "1" }, { "unitPrice", field(order.fields, "money") },
                { "goodsUrl", field(order.fields, "filePath") }, { "reviews", reviews }, { "asState", asState } });
        return lines;
    }
    if (materials.empty())
        return lines;
    auto items = split(materials, ',');
    // The picture of each line's goods as it was ordered; orders kept without them show none.
    auto pictures = split(field(order.fields, "goodsPictures"), ',');
    // Lines with after-sales of their own carry their own states ("<goods id>:<state>"); else the order's.
    std::map<std::string, std::string> lineStates;
    for (auto& entry : split(field(order.fields, "lineAsStates"), ',')) {
        auto parts = split(entry, ':');
        if (parts.size() == 2)
            lineStates[parts[0]] = parts[1];
    }
    for (size_t i = 0; i < items.size(); ++i) {
        auto parts = split(items[i], ':');
        // Entries are read as name:price:count and padded to three parts: "Tea:5:2" gives name
        // Tea, unitPrice 5, numbers 2, while "Tea:5" gives numbers "".
        parts.resize(std::max<size_t>(parts.size(), 3));
        auto picture = i < pictures.size() ? pictures[i] : std::string();
        // A line's own state is looked up by its resolved goods id, so a fallback id such as
        // "A9-2" can match too.
        auto own = lineStates.find(idOf(i));
        lines.push_back({ { "goodsId", idOf(i) }, { "goodsName", parts[0] }, { "numbers", parts[2] },
            { "unitPrice", parts[1] }, { "goodsUrl", picture }, { "reviews", reviews },
            { "asState", own != lineStates.end() ? own->second : asState } });
    }
    return lines;
}

std::string OrderDetailService::detailLayout(const std::vector<OrderService::Fields>& lines)
{
    auto array = nlohmann::json::array();
    for (auto& line : lines) {
        auto object = nlohmann::json::object();
        for (auto* key : kLineKeys)
            object[key] = field(line, key);
        array.push_back(std::move(object));
    }
    return array.dump();
}

Reply OrderDetailService::getOrderDetail(const RecordedRequest& request) const
{
    std::string body = "<root>\n";
    auto order = findOrder(m_orders, request);
    // A service order a web page pays under its page id.
    auto booked = OrderService::orderIdOfPage(request.param("orderId").value_or(""));
    // The page-id reading is tried only when the raw id matched no goods order and no home-service
    // web order, and only a service order is accepted through it.
    if (!order && booked && !m_orders.homeServices().order(request.param("orderId").value_or(""))) {
        order = findOrder(m_orders, request, *booked);
        if (order && !order->service)
            order.reset();
    }
    // A group-buy order found here produces no element: the else branch fires only when the id
    // matches no order at all.
    if (order && !order->groupBuy) {
        auto fields = order->fields;
        // The stored layout is dropped so the answer carries only the rebuilt "materials".
        fields.erase("detailMaterials");
        fields["materials"] = detailLayout(detailLines(*order));
        body += element("crmOrder", fields);
    } else if (auto orderId = request.param("orderId").value_or(""); !orderId.empty() && !m_orders.order(orderId)) {
        auto web = m_orders.homeServices().order(orderId);
        // A web order's owner is its memberId.
        if (web && !RequestChecks::namesAnotherResident(request, web->memberId)) {
            body += element("crmOrder",
                { { "orderId", web->orderId }, { "orderNum", web->orderNo }, { "money", web->money },
                    { "ifPay", web->paid ? "1" : "0" }, { "state", web->paid ? "已支付" : "待付款" } });
        }
    }
    return xmlReply(body + "</root>\n");
}

Reply OrderDetailService::getOrderDetailForGroupBuy(const RecordedRequest& request) const
{
    std::string body = "<root>\n";
    auto order = findOrder(m_orders, request);
    if (order && order->groupBuy)
        body += element("groupBuyOrder", order->fields);
    return xmlReply(body + "</root>\n");
}

Reply OrderDetailService::saveEvaluations(const StandInServer& server, const RecordedRequest& request)
{
    Evaluation received;
    received.orderId = request.param("orderId").value_or("");
    received.goodsId = request.param("goodsId").value_or("");
    received.userId = request.param("userId").value_or("");
    received.userName = request.param("userName").value_or("");
    received.content = request.param("content").value_or("");
    received.picId = request.param("picId").value_or("");
    // Only spaces and tabs count as blank content; text made only of newlines passes.
    if (received.orderId.empty() || received.goodsId.empty() || received.userId.empty() || received.picId.empty()
        || received.content.find_first_not_of(" \t") == std::string::npos)
        return resultReply(false);

    received.fileIds = m_files.filesOf(received.picId);
    // An empty list of file ids passes all_of, so a picId with no registered photos is accepted.
    bool photosHeld = std::all_of(received.fileIds.begin(), received.fileIds.end(),
        [&server](const std::string& fileId) { return server.hasUpload(fileId); });
    if (!photosHeld)
        return resultReply(false);

    // Stays false unless the change below reaches its end; every rejection inside it returns
    // before that point.
    bool kept = false;
    m_orders.changeOrder(received.orderId, [&](OrderService::Order& order) {
        if (order.groupBuy || order.owner != received.userId || field(order.fields, "state") != "已完成")
            return;
        auto lines = detailLines(order);
        auto line = std::find_if(lines.begin(), lines.end(),
            [&](const OrderService::Fields& each) { return field(each, "goodsId") == received.goodsId; });
        if (line == lines.end() || field(*line, "reviews") == "1")
            return;
        (*line)["reviews"] = "1";
        // The whole layout is written back with the mark, and detailLines reads this field first,
        // so later reads and later comments see the line as commented.
        order.fields["detailMaterials"] = detailLayout(lines);
        bool all = std::all_of(
            lines.begin(), lines.end(), [](const OrderService::Fields& each) { return field(each, "reviews") == "1"; });
        // The order's "reviews" is set only once every line is marked, and nothing here resets it.
        if (all)
            order.fields["reviews"] = "1";
        kept = true;
    });
    if (!kept)
        return resultReply(false);
    // Recorded only after the order change took, under this service's own mutex rather than the
    // store's.
    std::lock_guard lock(m_mutex);
    m_evaluations.push_back(std::move(received));
    return resultReply(true);
}

}
