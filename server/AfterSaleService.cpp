#include "server/AfterSaleService.h"
#include "server/RequestContext.h"
#include "server/Unchanged.h"

#include "money/LineRefund.h"
#include "server/OrderDetailService.h"
#include "server/OrderService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <set>
#include <sstream>
#include <utility>

namespace operatorstub {

namespace {

    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // The reason ids and names served as the reason list; save and update only require a non-empty
    // reason and store the id as sent, without checking it against this list.
    constexpr std::array<std::pair<const char*, const char*>, 5> kReasons { {
        { "1", "商品质量问题" },
        { "2", "商品与描述不符" },
        { "3", "发错货或少发货" },
        { "4", "不想要了" },
        { "5", "其他" },
    } };

    Reply xmlReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document(body);
        return reply;
    }

    // The value is not escaped, so callers pass only the literal codes "0" and "1".
    Reply stringReply(const std::string& value) { return xmlReply("<string>" + value + "</string>\n"); }

    // Shape of the answer to save and update: a result of 1 for done or 0 for refused, plus a
    // message, which is escaped because it may carry any text.
    Reply listReply(bool done, const std::string& msg)
    {
        return xmlReply("<root>\n  <list>\n    <result>" + std::string(done ? "1" : "0") + "</result>\n    <msg>"
            + SeedXml::escaped(msg) + "</msg>\n  </list>\n</root>\n");
    }

    // Writes one item line such as <a><k>v</k></a>; values are escaped, but element and key names
    // are used as given, so they must be literals.
    std::string element(const std::string& name, const Pairs& fields)
    {
        std::string text = "  <" + name + ">";
        for (auto& [key, value] : fields)
            text += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
        return text + "</" + name + ">\n";
    }

    // A missing key reads as an empty string, so callers cannot tell an absent field from an empty
    // one.
    std::string field(const std::map<std::string, std::string>& fields, const std::string& key)
    {
        auto found = fields.find(key);
        return found == fields.end() ? std::string() : found->second;
    }

    // The time of a deal record, written as year-month-day hour:minute:second in local time;
    // localtime_r is the reentrant form, needed because handlers run on several threads.
    std::string now()
    {
        auto time = std::chrono::system_clock::to_time_t(RequestContext::now());
        std::tm local {};
        localtime_r(&time, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return text;
    }

    // Splits with std::getline semantics: "a,,b" gives "a", "", "b"; a trailing separator adds no
    // empty part; empty text gives no parts at all, which save relies on to refuse an empty ticket
    // list.
    std::vector<std::string> split(const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        std::stringstream stream(text);
        for (std::string part; std::getline(stream, part, separator);)
            parts.push_back(part);
        return parts;
    }

    std::string joined(const std::vector<std::string>& parts, const std::string& separator)
    {
        std::string text;
        for (auto& part : parts)
            text += (text.empty() ? "" : separator) + part;
        return text;
    }

    // An amount in yuan, or none for a text that is not a plain non-negative number.
    std::optional<double> amount(const std::string& text)
    {
        // Only digits and dots pass, so signs, spaces and exponents are refused before strtod
        // runs.
        if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
            return std::nullopt;
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        // strtod must consume the whole text: "1.2.3" stops after "1.2" and is refused, while
        // "12.50" gives 12.5.
        if (end != text.c_str() + text.size())
            return std::nullopt;
        return value;
    }

    // The tickets text of a group-buy order, in the loose form the server writes: objects of key:value pairs
    // whose keys and values may be quoted.
    std::vector<Pairs> parseTickets(const std::string& text)
    {
        std::vector<Pairs> tickets;
        std::string current;
        bool inObject = false;
        // Characters outside braces, such as the surrounding brackets and commas, are dropped. A
        // '{' starts a new object and discards any unfinished one.
        for (char c : text) {
            if (c == '{') {
                inObject = true;
                current.clear();
            } else if (c == '}' && inObject) {
                inObject = false;
                Pairs pairs;
                for (auto& pair : split(current, ',')) {
                    // A key ends at the first colon, so a value may hold further colons, but every
                    // comma separates pairs. For example {"ticketId":"7","ticketStatus":"0"} gives
                    // ticketId=7 and ticketStatus=0.
                    auto colon = pair.find(':');
                    if (colon == std::string::npos)
                        continue;
                    auto key = pair.substr(0, colon);
                    auto value = pair.substr(colon + 1);
                    std::erase(key, '"');
                    std::erase(value, '"');
                    pairs.emplace_back(key, value);
                }
                tickets.push_back(std::move(pairs));
            } else if (inObject) {
                current += c;
            }
        }
        return tickets;
    }

    // Writes the tickets back in a fully quoted form, which parseTickets reads again; values are
    // not escaped.
    std::string writeTickets(const std::vector<Pairs>& tickets)
    {
        std::vector<std::string> objects;
        for (auto& ticket : tickets) {
            std::vector<std::string> pairs;
            for (auto& [key, value] : ticket)
                pairs.push_back("\"" + key + "\":\"" + value + "\"");
            objects.push_back("{" + joined(pairs, ",") + "}");
        }
        return "[" + joined(objects, ",") + "]";
    }

    // Returns the first pair with that key, or an empty string when the ticket has none.
    std::string ticketField(const Pairs& ticket, const std::string& key)
    {
        for (auto& [name, value] : ticket) {
            if (name == key)
                return value;
        }
        return {};
    }

    // Only the presence of the gbTickets field marks a group-buy order, even when its value is
    // empty.
    bool isGroupBuy(const OrderService::Order& order) { return order.fields.contains("gbTickets"); }

    // Whether each of the tickets is one of the order's, unused.
    bool ticketsUnused(const OrderService::Order& order, const std::vector<std::string>& ids)
    {
        // With no ids all_of is true, so a non-ticket application always passes this check in
        // update.
        auto tickets = parseTickets(field(order.fields, "gbTickets"));
        return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
            return std::any_of(tickets.begin(), tickets.end(), [&](const Pairs& ticket) {
                return ticketField(ticket, "ticketId") == id && ticketField(ticket, "ticketStatus") == "0";
            });
        });
    }

    // The index of the order's line of the goods, when the order has one.
    std::optional<size_t> lineOfGoods(const OrderService::Order& order, const std::string& goodsId)
    {
        // An empty goodsId never matches, so an application of the whole order has no line index.
        auto lines = OrderDetailService::detailLines(order);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!goodsId.empty() && field(lines[i], "goodsId") == goodsId)
                return i;
        }
        return std::nullopt;
    }

    // The most a goods line's application for that many units may ask, by the rule the application form uses.
    // An application that names its line is bound by that line; one that names only the units by the line that
    // allows the most. An empty count is the named line's whole count. None for a count that is not a whole
    // number above zero or that the line (or no line of the order) has.
    std::optional<int64_t> afterSaleLineBoundCents(
        const OrderService::Order& order, std::string unitsText, std::optional<size_t> only = std::nullopt)
    {
        // Builds money::OrderLine values of unit price in cents and unit count; an unparsable
        // price counts as 0.
        std::vector<money::OrderLine> lines;
        for (auto& line : OrderDetailService::detailLines(order)) {
            auto count = field(line, "numbers");
            // A count must be one to nine digits, so atoll cannot overflow; any other count
            // becomes 0 units, and such a line can never qualify below, because units must be
            // above zero.
            bool whole
                = !count.empty() && count.size() <= 9 && count.find_first_not_of("0123456789") == std::string::npos;
            lines.push_back(
                { StoreService::cents(field(line, "unitPrice")).value_or(0), whole ? std::atoll(count.c_str()) : 0 });
        }
        if (unitsText.empty() && only && *only < lines.size())
            unitsText = std::to_string(lines[*only].units);
        if (unitsText.empty() || unitsText.size() > 9 || unitsText.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        auto units = std::atoll(unitsText.c_str());
        if (units <= 0)
            return std::nullopt;
        // Missing or unparsable paid and delivery amounts count as 0 cents.
        auto paid = StoreService::cents(field(order.fields, "money")).value_or(0);
        auto delivery = StoreService::cents(field(order.fields, "sendMoney")).value_or(0);
        std::optional<int64_t> bound;
        // Example: lines of 2 and 5 units and a request for 3 units with no line named: only the
        // second line qualifies, so the bound is its lineRefundCents for 3 units. When no line
        // qualifies, bound stays empty.
        for (size_t i = 0; i < lines.size(); ++i) {
            if ((!only || i == *only) && lines[i].units >= units)
                bound = std::max(bound.value_or(0), money::lineRefundCents(lines, paid, delivery, i, units));
        }
        return bound;
    }

    // Compares in whole cents after rounding: 12.34 yuan becomes 1234 and passes a bound of 1234,
    // so float error in the yuan value does not refuse an exact amount.
    bool withinCents(double yuan, int64_t boundCents) { return std::llround(yuan * 100) <= boundCents; }

    // The codes written into the order's asState and lineAsStates fields and the detail reply; "0"
    // is also what setOrderState writes for a line with no application.
    const char* asStateOf(AfterSaleService::State state)
    {
        switch (state) {
        case AfterSaleService::State::Open:
            return "1";
        case AfterSaleService::State::Refused:
            return "2";
        case AfterSaleService::State::Approved:
            return "3";
        case AfterSaleService::State::Withdrawn:
            return "4";
        case AfterSaleService::State::Refunded:
            return "5";
        }
        return "0";
    }

    // Type "2" and "3" have their own names; any other type, including the "1" that update
    // accepts, gets the generic name.
    std::string typeName(const std::string& type)
    {
        if (type == "2")
            return "只退款";
        if (type == "3")
            return "退货并退款";
        return "售后";
    }

}

// The order service is held by reference and must outlive this module; seeding needs it already
// filled, because applications of unknown orders are skipped.
AfterSaleService::AfterSaleService(const std::filesystem::path& dataDir, OrderService& orders)
    : m_orders(orders)
{
    seed(dataDir);
}

void AfterSaleService::seed(const std::filesystem::path& dataDir)
{
    // A missing or unreadable seed file leaves the module empty.
    auto root = SeedXml::read(dataDir / "seed" / "after-sales.xml");
    if (!root)
        return;
    static const std::map<std::string, State> states { { "open", State::Open }, { "refused", State::Refused },
        { "approved", State::Approved }, { "withdrawn", State::Withdrawn }, { "refunded", State::Refunded } };
    for (auto* each : SeedXml::all(*root, "afterSale")) {
        Application application;
        application.afterSalesId = each->field("afterSalesId");
        application.orderId = each->field("orderId");
        application.goodsId = each->field("goodsId");
        application.userId = each->field("userId");
        application.sellerId = each->field("sellerId");
        application.type = each->field("type");
        application.reason = each->field("reason");
        application.refundAmount = each->field("refundAmount");
        application.details = each->field("details");
        application.returnGoodsNum = each->field("returnGoodsNum");
        auto state = states.find(each->field("state"));
        // Entries with no id, an order the order service does not know, or a state name outside
        // the map are skipped. Seeded applications never carry ticket ids, so they all count as
        // non-ticket applications.
        if (application.afterSalesId.empty() || !m_orders.order(application.orderId) || state == states.end())
            continue;
        application.state = state->second;
        // Deal record ids come from the same counter addRecord uses, so they stay unique across
        // seeded and new records.
        for (auto& step : each->children) {
            if (step.name == "record")
                application.records.push_back({ std::to_string(m_nextRecord++), step.field("operationName"),
                    step.field("operationTime"), step.field("content"), {} });
        }
        m_applications.push_back(std::move(application));
        // Runs after each push_back, so an order's state reflects every application seeded so far;
        // this happens in the constructor, before any handler can run, so no lock is taken.
        setOrderState(m_applications.back());
    }
}

void AfterSaleService::install(StandInServer& server)
{
    // The handlers run on the server's threads and ask the server about its uploads; the server outlives
    // its handlers.
    const StandInServer* files = &server;
    // The reason list is fixed and needs no locking.
    server.handleReading(kReasonsPath, [](const RecordedRequest&) {
        std::string body = "<root>\n";
        for (auto& [id, name] : kReasons)
            body += element("afterSalesReason", { { "afterSalesReasonId", id }, { "afterSalesReasonName", name } });
        return xmlReply(body + "</root>\n");
    });
    // Photo uploads for applications and for messages are registered the same way, into the same
    // file maps.
    server.handle(kFilesPath, [this, files](const RecordedRequest& request) { return registerFile(*files, request); });
    server.handle(
        kMessageFilesPath, [this, files](const RecordedRequest& request) { return registerFile(*files, request); });
    server.handle(kSavePath, [this, files](const RecordedRequest& request) { return save(*files, request); });
    server.handle(kUpdatePath, [this, files](const RecordedRequest& request) { return update(*files, request); });
    server.handleReading(kDetailPath, [this](const RecordedRequest& request) { return detail(request); });
    server.handle(kCancelPath, [this](const RecordedRequest& request) { return cancel(request); });
    server.handleReading(kHistoryPath, [this](const RecordedRequest& request) { return history(request, false); });
    server.handleReading(kTicketHistoryPath, [this](const RecordedRequest& request) { return history(request, true); });
    server.handle(kMessagePath, [this, files](const RecordedRequest& request) { return message(*files, request); });
}

std::string AfterSaleService::stateName(State state)
{
    switch (state) {
    case State::Open:
        return "申请中";
    case State::Refused:
        return "已拒绝";
    case State::Approved:
        return "已通过";
    case State::Withdrawn:
        return "已撤销";
    case State::Refunded:
        return "已退款";
    }
    return {};
}

// Returns a copy taken under the lock, so callers can read it while handlers keep changing the
// applications.
std::vector<AfterSaleService::Application> AfterSaleService::applications() const
{
    std::lock_guard lock(m_mutex);
    return m_applications;
}

std::optional<AfterSaleService::Application> AfterSaleService::application(const std::string& afterSalesId) const
{
    std::lock_guard lock(m_mutex);
    auto* found = find(afterSalesId);
    return found ? std::optional<Application>(*found) : std::nullopt;
}

std::vector<std::string> AfterSaleService::filesOf(const std::string& recordId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_files.find(recordId);
    return found == m_files.end() ? std::vector<std::string> {} : found->second;
}

AfterSaleService::Application* AfterSaleService::find(const std::string& afterSalesId)
{
    for (auto& each : m_applications) {
        if (each.afterSalesId == afterSalesId)
            return &each;
    }
    return nullptr;
}

const AfterSaleService::Application* AfterSaleService::find(const std::string& afterSalesId) const
{
    // Reuses the non-const lookup; the result is handed back as const, so nothing is changed
    // through it.
    return const_cast<AfterSaleService*>(this)->find(afterSalesId);
}

// Locks m_mutex itself, so update, cancel and decide call it before taking their own lock;
// std::mutex is not recursive. An unknown id gives an empty order id.
std::string AfterSaleService::orderOf(const std::string& afterSalesId) const
{
    std::lock_guard lock(m_mutex);
    auto* application = find(afterSalesId);
    return application ? application->orderId : std::string();
}

// Reads m_files without locking, so callers must already hold m_mutex. A record id with no
// registered files counts as held.
bool AfterSaleService::photosHeld(const StandInServer& server, const std::string& recordId) const
{
    auto found = m_files.find(recordId);
    if (found == m_files.end())
        return true;
    return std::all_of(found->second.begin(), found->second.end(),
        [&server](const std::string& fileId) { return server.hasUpload(fileId); });
}

bool AfterSaleService::recordIdTaken(const std::string& recordId, const std::string& byApplication) const
{
    // An empty record id never clashes, since it names no photos.
    if (recordId.empty())
        return false;
    for (auto& each : m_applications) {
        // An application's own recordId does not count against it, but message record ids count
        // for every application, its own included. Callers that pass an empty byApplication match
        // no application, because every kept id is non-empty.
        bool mine = each.afterSalesId == byApplication;
        if ((!mine && each.recordId == recordId)
            || std::find(each.messageRecordIds.begin(), each.messageRecordIds.end(), recordId)
                != each.messageRecordIds.end())
            return true;
    }
    return false;
}

int64_t AfterSaleService::heldCents(const std::string& orderId, bool tickets, const Application* except) const
{
    int64_t held = 0;
    for (auto& each : m_applications) {
        // tickets selects ticket refunds (non-empty ticketIds) or the rest, never both. Example:
        // two open ticket refunds of "5.00" and "3.50" hold 850 cents; refused, withdrawn and
        // refunded ones hold nothing, and an unparsable amount holds 0.
        if (&each != except && each.orderId == orderId && each.ticketIds.empty() != tickets
            && (each.state == State::Open || each.state == State::Approved))
            held += std::llround(amount(each.refundAmount).value_or(0) * 100);
    }
    return held;
}

bool AfterSaleService::lineHeld(const std::string& orderId, const std::string& goodsId, const Application* except) const
{
    // A line carries one open or approved application, and an open one of the whole order stands for every line.
    return std::any_of(m_applications.begin(), m_applications.end(), [&](const Application& each) {
        // Example: an open whole-order application blocks a request for any line; an approved
        // whole-order one blocks nothing; a line's application blocks only its own goods. A
        // request without goods is blocked only by an open whole-order application, not by line
        // applications.
        return &each != except && each.orderId == orderId && each.ticketIds.empty()
            && (each.state == State::Open || each.state == State::Approved)
            && ((each.state == State::Open && each.goodsId.empty()) || (!goodsId.empty() && each.goodsId == goodsId));
    });
}

void AfterSaleService::setOrderState(const Application& application)
{
    // The order follows its latest application, or an open one while any of its lines has one.
    auto asState = asStateOf(application.state);
    // Example: if the latest application is refused ("2") but another non-ticket application of
    // the order is still open, the order shows "1".
    for (auto& each : m_applications) {
        if (each.orderId == application.orderId && each.ticketIds.empty() && each.state == State::Open)
            asState = asStateOf(State::Open);
    }
    // Each line follows the latest application that names it, or the whole order's, an open one first: the
    // order's detail shows every line with its own state.
    std::vector<const Application*> ofOrder;
    for (auto& each : m_applications) {
        if (each.orderId == application.orderId && each.ticketIds.empty())
            ofOrder.push_back(&each);
    }
    m_orders.changeOrder(application.orderId, [asState, ofOrder](OrderService::Order& order) {
        // Group-buy orders keep their state in their tickets, so neither field is written for
        // them.
        if (isGroupBuy(order))
            return;
        order.fields["asState"] = asState;
        std::string lineStates;
        for (auto& line : OrderDetailService::detailLines(order)) {
            auto id = field(line, "goodsId");
            const Application* latest = nullptr;
            for (auto* each : ofOrder) {
                bool names = each->goodsId.empty() || each->goodsId == id;
                // Applications are visited in the order they were added, so a later one replaces
                // the earlier one unless the earlier is open and the later is not. A line named by
                // an open whole-order application and then a refused line application stays at
                // "1". lineAsStates comes out as "g1:1,g2:0".
                if (names && (!latest || latest->state != State::Open || each->state == State::Open))
                    latest = each;
            }
            if (!lineStates.empty())
                lineStates += ",";
            lineStates += id + ":" + (latest ? asStateOf(latest->state) : "0");
        }
        order.fields["lineAsStates"] = lineStates;
    });
}

// Non-ticket applications leave the tickets alone. Only the application's own tickets get the new
// status, and gbTickets is rewritten in writeTickets' quoted form.
void AfterSaleService::setTickets(const Application& application, const std::string& status)
{
    if (application.ticketIds.empty())
        return;
    m_orders.changeOrder(application.orderId, [&application, &status](OrderService::Order& order) {
        auto tickets = parseTickets(field(order.fields, "gbTickets"));
        for (auto& ticket : tickets) {
            auto id = ticketField(ticket, "ticketId");
            if (std::find(application.ticketIds.begin(), application.ticketIds.end(), id)
                == application.ticketIds.end())
                continue;
            for (auto& [key, value] : ticket) {
                if (key == "ticketStatus")
                    value = status;
            }
        }
        order.fields["gbTickets"] = writeTickets(tickets);
    });
}

void AfterSaleService::addRecord(Application& application, const std::string& name, const std::string& content,
    const std::vector<std::string>& attachments)
{
    // Attachments are stored comma-joined, in the form the history reply serves.
    application.records.push_back(
        DealRecord { std::to_string(m_nextRecord++), name, now(), content, joined(attachments, ",") });
}

Reply AfterSaleService::registerFile(const StandInServer& server, const RecordedRequest& request)
{
    auto fileId = request.param("fileId").value_or("");
    auto recordId = request.param("orderId").value_or("");
    // Asked before taking the lock: the server answers from its own folder.
    if (recordId.empty() || fileId.empty() || !server.hasUpload(fileId))
        return unchanged(stringReply("0"));
    std::lock_guard lock(m_mutex);
    auto owner = m_recordOfFile.find(fileId);
    // Each file belongs to one record: registering it again for the same record answers "1"
    // without change, and registering it for another record answers "0".
    if (owner != m_recordOfFile.end())
        return unchanged(stringReply(owner->second == recordId ? "1" : "0"));
    m_recordOfFile.emplace(fileId, recordId);
    m_files[recordId].push_back(fileId);
    return stringReply("1");
}

Reply AfterSaleService::save(const StandInServer& server, const RecordedRequest& request)
{
    Application received;
    received.orderId = request.param("orderId").value_or("");
    received.goodsId = request.param("goodsId").value_or("");
    received.userId = request.param("userid").value_or("");
    received.sellerId = request.param("sellerId").value_or("");
    received.type = request.param("afterSalesType").value_or("");
    received.reason = request.param("afterSalesReason").value_or("");
    received.expressCompany = request.param("expressCompany").value_or("");
    received.waybill = request.param("waybill").value_or("");
    received.refundAmount = request.param("refundAmount").value_or("");
    received.details = request.param("details").value_or("");
    received.returnGoodsNum = request.param("returnGoodsNum").value_or("");
    received.recordId = request.param("recordId").value_or("");
    auto ticketIds = request.param("allTicketsId").value_or("");

    // save accepts only types "2" and "3", and the user id is matched against the order's owner
    // below.
    if (received.userId.empty() || received.reason.empty() || (received.type != "2" && received.type != "3"))
        return unchanged(listReply(false, "申请信息不完整"));
    // Type "3" returns goods, so the courier and waybill are required.
    if (received.type == "3" && (received.expressCompany.empty() || received.waybill.empty()))
        return unchanged(listReply(false, "请填写快递公司和快递单号"));
    auto refund = amount(received.refundAmount);
    if (!refund || *refund <= 0)
        return unchanged(listReply(false, "退款金额不正确"));
    // The order's tickets and lines are read, checked and taken in the step every road changing applications
    // takes: two applications of one ticket never both find it unused.
    auto step = m_step.take(m_points, received.orderId);
    // Read before m_mutex is taken; an order owned by someone else answers as if it did not exist.
    auto order = m_orders.order(received.orderId);
    if (!order || order->owner != received.userId)
        return unchanged(listReply(false, "订单不存在"));
    m_points.pass(kOrderLooked, received.orderId);

    std::lock_guard lock(m_mutex);
    // The record id doubles as a request key: the first kept application with this record id
    // decides the answer, and nothing is stored again.
    if (!received.recordId.empty()) {
        for (auto& kept : m_applications) {
            if (kept.recordId != received.recordId)
                continue;
            // A repeat of an application already kept (its answer may have been lost) is accepted once more.
            bool repeat
                = kept.userId == received.userId && kept.orderId == received.orderId && kept.state == State::Open;
            return unchanged(repeat ? listReply(true, "提交成功") : listReply(false, "重复的申请"));
        }
        // A record id already used by any application's messages, or by an application that is not
        // open for this user and order, is refused.
        if (recordIdTaken(received.recordId, {}))
            return unchanged(listReply(false, "重复的申请"));
        if (!photosHeld(server, received.recordId))
            return unchanged(listReply(false, "图片未上传"));
    }

    if (isGroupBuy(*order)) {
        if (field(order->fields, "orderStatus") != "3")
            return unchanged(listReply(false, "该订单不能退款"));
        // Example: "t1,t2" with returnGoodsNum "2" passes; "t1,t1" fails the distinct check;
        // "t1,,t2" fails below on its empty id.
        auto ids = split(ticketIds, ',');
        std::set<std::string> distinct(ids.begin(), ids.end());
        if (ids.empty() || distinct.size() != ids.size() || received.returnGoodsNum != std::to_string(ids.size()))
            return unchanged(listReply(false, "请选择购物券"));
        auto tickets = parseTickets(field(order->fields, "gbTickets"));
        for (auto& id : ids) {
            auto ticket = std::find_if(tickets.begin(), tickets.end(),
                [&id](const Pairs& each) { return ticketField(each, "ticketId") == id; });
            // Only the order's own tickets that are still unused can be refunded.
            if (id.empty() || ticket == tickets.end() || ticketField(*ticket, "ticketStatus") != "0")
                return unchanged(listReply(false, "购物券不能退款"));
            received.ticketIds.push_back(id);
            received.ticketNos.push_back(ticketField(*ticket, "ticketNo"));
        }
        auto paid = amount(field(order->fields, "payMoney")).value_or(0);
        auto quantity = std::atoi(field(order->fields, "quantity").c_str());
        // The per-ticket share plus half a cent: paid 100 with quantity 3 allows up to 66.67 for
        // two tickets.
        if (quantity <= 0 || *refund > paid / quantity * static_cast<double>(ids.size()) + 0.005)
            return unchanged(listReply(false, "退款金额不正确"));
        // Each share is rounded to the cent, so shares asked one by one could come to a cent more than was paid:
        // what the order's open and approved ticket refunds hold already is not given again.
        if (std::llround(*refund * 100) > std::llround(paid * 100) - heldCents(received.orderId, true))
            return unchanged(listReply(false, "退款金额不正确"));
    } else {
        auto state = field(order->fields, "state");
        auto asState = field(order->fields, "asState");
        // A paid service order cancelled before it was handled is closed with the money still held: its
        // refund is the road back. A closed goods order was never paid.
        bool closedPaidService = order->service && state == "已关闭";
        // ifPay must be "1", and an order awaiting payment is refused.
        if (field(order->fields, "ifPay") != "1" || state == "待付款" || (state == "已关闭" && !closedPaidService))
            return unchanged(listReply(false, "该订单不能申请售后"));
        // After-sales are per line: an application that names its goods is that line's, one without is the
        // whole order's. A line carries one open or approved application, an open one of the whole order
        // stands for every line, and together they ask at most what the order was paid.
        std::optional<size_t> line;
        // A named goods id must match a line of the order; the line index is kept for the per-line
        // bound below.
        if (!received.goodsId.empty() && !(line = lineOfGoods(*order, received.goodsId)))
            return unchanged(listReply(false, "订单中没有该商品"));
        if (lineHeld(received.orderId, received.goodsId))
            return unchanged(listReply(false, "该订单已有售后申请"));
        // Any earlier non-ticket application of this order counts, whatever its state.
        bool applied = std::any_of(m_applications.begin(), m_applications.end(), [&](const Application& earlier) {
            return earlier.orderId == received.orderId && earlier.ticketIds.empty();
        });
        // An order whose after-sale state came with it, with no application here, stays as it came.
        if (asState == "5" || (!applied && (asState == "1" || asState == "3")))
            return unchanged(listReply(false, "该订单已有售后申请"));
        // The whole order's paid amount less what its other open and approved non-ticket
        // applications hold; a missing amount counts as 0.
        auto money = amount(field(order->fields, "money")).value_or(0);
        if (!withinCents(*refund, std::llround(money * 100) - heldCents(received.orderId, false)))
            return unchanged(listReply(false, "退款金额不正确"));
        // A line's application names its units: at most that line's share of what was paid.
        if (!received.returnGoodsNum.empty() || line) {
            // Runs when units are given or a line is named; a count the line cannot cover, or that
            // no line can cover, refuses the application.
            auto bound = afterSaleLineBoundCents(*order, received.returnGoodsNum, line);
            if (!bound || !withinCents(*refund, *bound))
                return unchanged(listReply(false, "退款金额不正确"));
        }
        // Ticket ids sent for an order that has none are refused last, after the amount checks.
        if (!ticketIds.empty())
            return unchanged(listReply(false, "该订单没有购物券"));
    }

    // Ids run "AS" followed by the counter, and any id already kept, such as a seeded one, is
    // skipped.
    do
        received.afterSalesId = "AS" + std::to_string(m_nextId++);
    while (find(received.afterSalesId));
    // Without a seller id in the request, the order's own seller is used.
    if (received.sellerId.empty())
        received.sellerId = field(order->fields, "sellerId");
    // Every file registered under the record id becomes a ".jpg" attachment of the application and
    // of its first deal record.
    if (auto files = m_files.find(received.recordId); !received.recordId.empty() && files != m_files.end()) {
        for (auto& fileId : files->second)
            received.attachments.push_back(fileId + ".jpg");
    }
    addRecord(received, "提交申请", received.reason + (received.details.empty() ? "" : "：" + received.details),
        received.attachments);
    // The copy is stored before setOrderState, which reads m_applications and must see the new
    // application. Its tickets are then marked "3" while it holds them.
    m_applications.push_back(received);
    setOrderState(received);
    setTickets(received, "3");
    return listReply(true, "提交成功");
}

Reply AfterSaleService::update(const StandInServer& server, const RecordedRequest& request)
{
    auto afterSalesId = request.param("afterSalesId").value_or("");
    auto userId = request.param("userid").value_or("");
    auto type = request.param("afterSalesType").value_or("");
    auto reason = request.param("afterSalesReason").value_or("");
    auto refund = amount(request.param("refundAmount").value_or(""));
    auto recordId = request.param("recordId").value_or("");
    // Unlike save, type "1" is accepted here, and no courier is required for type "3".
    if (userId.empty() || reason.empty() || (type != "1" && type != "2" && type != "3") || !refund || *refund <= 0)
        return unchanged(listReply(false, "申请信息不完整"));

    // orderOf locks m_mutex itself, so it runs before the lock below; an unknown id gives an empty
    // order id for the step.
    auto step = m_step.take(m_points, orderOf(afterSalesId));
    std::lock_guard lock(m_mutex);
    auto* application = find(afterSalesId);
    if (!application || application->userId != userId)
        return unchanged(listReply(false, "申请不存在"));
    // Open and refused applications can be changed; approved, withdrawn and refunded ones cannot.
    if (application->state != State::Open && application->state != State::Refused)
        return unchanged(listReply(false, "该申请不能修改"));
    // A ticket refund keeps its tickets, so its amount stays within what they were worth.
    if (*refund > amount(application->refundAmount).value_or(0) + 0.005 && !application->ticketIds.empty())
        return unchanged(listReply(false, "退款金额不正确"));
    auto order = m_orders.order(application->orderId);
    if (!order)
        return unchanged(listReply(false, "退款金额不正确"));
    // What the order's other open and approved applications ask is not given again.
    auto left = StoreService::cents(field(order->fields, isGroupBuy(*order) ? "payMoney" : "money")).value_or(0)
        - heldCents(application->orderId, isGroupBuy(*order), application);
    // left excludes this application's own hold, so asking the same amount again always fits.
    if (!withinCents(*refund, left))
        return unchanged(listReply(false, "退款金额不正确"));
    // A refused application gave back what it held; opening it again takes that again, as a new application would,
    // while no other application took it meanwhile and its tickets are still unused.
    bool reopened = application->state == State::Refused;
    // Only a refused application gives up its line, so only reopening one checks the line again.
    if (reopened && !isGroupBuy(*order) && lineHeld(application->orderId, application->goodsId, application))
        return unchanged(listReply(false, "该订单已有售后申请"));
    if (reopened && !ticketsUnused(*order, application->ticketIds))
        return unchanged(listReply(false, "购物券不能退款"));
    // Without a new count the kept count bounds the refund.
    auto units = request.param("returnGoodsNum").value_or("");
    if (units.empty())
        units = application->returnGoodsNum;
    auto line = lineOfGoods(*order, application->goodsId);
    // An application of the whole order with no units has no line bound.
    if (!isGroupBuy(*order) && (!units.empty() || line)) {
        auto bound = afterSaleLineBoundCents(*order, units, line);
        if (!bound || !withinCents(*refund, *bound))
            return unchanged(listReply(false, "退款金额不正确"));
    }
    std::vector<std::string> added;
    if (!recordId.empty()) {
        // The record id may be this application's own but not another's, and its files must still
        // be held by the server.
        if (recordIdTaken(recordId, afterSalesId) || !photosHeld(server, recordId))
            return unchanged(listReply(false, "图片未上传"));
        if (auto files = m_files.find(recordId); files != m_files.end()) {
            for (auto& fileId : files->second) {
                auto path = fileId + ".jpg";
                // Files already attached are skipped, so the new deal record lists only the photos
                // added by this change.
                if (std::find(application->attachments.begin(), application->attachments.end(), path)
                    == application->attachments.end()) {
                    application->attachments.push_back(path);
                    added.push_back(path);
                }
            }
        }
        // The first record id given is kept as the application's own, and later ones only add
        // photos.
        if (application->recordId.empty())
            application->recordId = recordId;
    }
    application->type = type;
    application->reason = reason;
    // The amount is stored as sent; it already passed amount() above.
    application->refundAmount = request.param("refundAmount").value_or("");
    application->details = request.param("details").value_or("");
    if (auto count = request.param("returnGoodsNum"); count && !count->empty())
        application->returnGoodsNum = *count;
    // Every successful change leaves the application open, including one that was already open.
    application->state = State::Open;
    addRecord(
        *application, "修改申请", reason + (application->details.empty() ? "" : "：" + application->details), added);
    setOrderState(*application);
    // An open application's tickets are already marked "3"; only a reopened one takes them again.
    if (reopened)
        setTickets(*application, "3");
    return listReply(true, "修改成功");
}

Reply AfterSaleService::detail(const RecordedRequest& request) const
{
    auto orderId = request.param("orderId").value_or("");
    auto goodsId = request.param("goodsId").value_or("");
    // Read before m_mutex is locked; an unknown order gives an empty root, because the loop never
    // starts.
    auto order = m_orders.order(orderId);
    std::string body = "<root>\n";
    std::lock_guard lock(m_mutex);
    // Walks from the newest application and stops after the first match, so one item at most is
    // sent.
    for (auto each = m_applications.rbegin(); order && each != m_applications.rend(); ++each) {
        // Asked for a line: that line's own application. Asked for the order (no goods, as its list asks): its
        // latest application, whichever line it names.
        bool dealOfOrder = isGroupBuy(*order) && goodsId == field(order->fields, "goodsId");
        // For a group-buy order, asking with the order's own goodsId matches any of its
        // applications, ticket refunds included.
        bool names = goodsId.empty() || each->goodsId == goodsId || dealOfOrder;
        if (each->orderId != orderId || !names)
            continue;
        // Each ticket number is followed by a comma, so "N1" and "N2" are sent as "N1,N2,".
        std::string ticketNos;
        for (auto& number : each->ticketNos)
            ticketNos += number + ",";
        // The reason id is sent under both afterSalesReason and afterSaleReasonId, and the latest
        // action is the last deal record's name.
        body += element("tbgAfterSale",
            { { "afterSalesId", each->afterSalesId }, { "afterSalesStateId", asStateOf(each->state) },
                { "afterSalesStateName", stateName(each->state) }, { "afterSalesTypeId", each->type },
                { "afterSalesTypeName", typeName(each->type) }, { "afterSalesReason", each->reason },
                { "afterSaleReasonId", each->reason }, { "refundAmount", each->refundAmount },
                { "details", each->details }, { "afterSaleNum", each->returnGoodsNum },
                { "latestActionTitle", each->records.empty() ? "" : each->records.back().operationName },
                { "allTicketsNum", ticketNos }, { "sellerShop", each->sellerId },
                { "attachments", joined(each->attachments, ",") } });
        break;
    }
    return xmlReply(body + "</root>\n");
}

Reply AfterSaleService::cancel(const RecordedRequest& request)
{
    auto afterSalesId = request.param("afterSalesId").value_or("");
    auto userId = request.param("userid").value_or("");
    // orderOf locks m_mutex itself, so it is called before the lock below.
    auto step = m_step.take(m_points, orderOf(afterSalesId));
    std::lock_guard lock(m_mutex);
    auto* application = find(afterSalesId);
    // Only the resident who applied can withdraw, and only while the seller has not answered.
    if (!application || userId.empty() || application->userId != userId || application->state != State::Open)
        return unchanged(stringReply("0"));
    application->state = State::Withdrawn;
    addRecord(*application, "撤销申请", "买家撤销了售后申请", {});
    setOrderState(*application);
    // Withdrawing gives the tickets back as unused.
    setTickets(*application, "0");
    return stringReply("1");
}

// Called by other modules rather than by a request path, so no user is checked; only an open
// application can be decided.
bool AfterSaleService::decide(const std::string& afterSalesId, bool approve)
{
    // Takes the step and then the lock, in the same order as save, update and cancel.
    auto step = m_step.take(m_points, orderOf(afterSalesId));
    std::lock_guard lock(m_mutex);
    auto* application = find(afterSalesId);
    if (!application || application->state != State::Open)
        return false;
    application->state = approve ? State::Approved : State::Refused;
    addRecord(*application, approve ? "商家同意售后" : "商家拒绝售后",
        approve ? "商家已同意您的申请" : "商家拒绝了您的申请", {});
    setOrderState(*application);
    // An approved refund keeps its tickets marked "3"; a refused one gives them back as unused.
    if (!approve)
        setTickets(*application, "0");
    return true;
}

Reply AfterSaleService::history(const RecordedRequest& request, bool byTicket) const
{
    std::string body = "<root>\n";
    std::lock_guard lock(m_mutex);
    const Application* found = nullptr;
    if (byTicket) {
        auto ticketId = request.param("ticketId").value_or("");
        // By ticket, the newest application holding that ticket wins; an empty ticket id finds
        // nothing.
        for (auto each = m_applications.rbegin(); !ticketId.empty() && each != m_applications.rend() && !found;
             ++each) {
            if (std::find(each->ticketIds.begin(), each->ticketIds.end(), ticketId) != each->ticketIds.end())
                found = &*each;
        }
    } else {
        found = find(request.param("afterSalesId").value_or(""));
    }
    // An unknown application gives an empty root rather than an error.
    if (found) {
        for (auto& step : found->records) {
            body += element("tbgAfterSaleDealRecord",
                { { "afterSalesId", found->afterSalesId }, { "operationId", step.operationId },
                    { "operationName", step.operationName }, { "operationTime", step.operationTime },
                    { "attachment", step.attachment }, { "content", step.content } });
        }
    }
    return xmlReply(body + "</root>\n");
}

Reply AfterSaleService::message(const StandInServer& server, const RecordedRequest& request)
{
    auto afterSalesId = request.param("afterSalesId").value_or("");
    auto content = request.param("content").value_or("");
    auto userId = request.param("userid").value_or("");
    auto recordId = request.param("recordId").value_or("");
    // Messages take no step, only m_mutex, since they change neither the order nor its tickets.
    std::lock_guard lock(m_mutex);
    auto* application = find(afterSalesId);
    // Only the applicant can leave a message, in any state of the application, and the content
    // must not be empty.
    if (!application || userId.empty() || application->userId != userId || content.empty())
        return unchanged(stringReply("0"));
    if (!recordId.empty()) {
        auto& mine = application->messageRecordIds;
        // A repeat of a message already kept (its answer may have been lost) is accepted once more.
        if (std::find(mine.begin(), mine.end(), recordId) != mine.end())
            return unchanged(stringReply("1"));
        // A record id used by any application, or by another message of any application, is
        // refused, as are photos the server no longer holds.
        if (recordIdTaken(recordId, {}) || !photosHeld(server, recordId))
            return unchanged(stringReply("0"));
        // The record id is claimed before the deal record is added, so a repeat finds it and
        // answers "1" without adding the message twice.
        mine.push_back(recordId);
    }
    std::vector<std::string> attachments;
    if (auto files = m_files.find(recordId); !recordId.empty() && files != m_files.end()) {
        for (auto& fileId : files->second)
            attachments.push_back(fileId + ".jpg");
    }
    // A message without a record id is kept with no attachments.
    addRecord(*application, "留言", content, attachments);
    return stringReply("1");
}

}
