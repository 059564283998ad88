/*
 * Reads group-buy orders and their tickets from server records. The tickets text in gbTickets is
 * first parsed as proper JSON; only when that parse comes back discarded does a loose cutter split
 * it at braces, commas and colons. Each resulting record becomes one ticketModel, in text order.
 * Order and ticket states of one digit map to fixed names by a table lookup.
 */
#include "orders/records/GrouponTicket.h"
#include "platform/foundation/JsonText.h"

#include <nlohmann/json.hpp>

#include <array>

namespace {

// Keeps empty pieces: "a,,b" gives "a", "", "b", and "" gives one empty piece, because the piece
// after the last separator is always pushed.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start { 0 };
    while (true) {
        auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Values of the server's proper JSON: texts as they are, numbers and flags as written. A null or a nested
// value is no ticket field.
std::optional<std::string> jsonFieldText(const nlohmann::json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number() || value.is_boolean())
        return value.dump();
    return std::nullopt;
}

// Nullopt only when the text is no JSON at all; valid JSON that is not an array gives an empty
// list, so the loose fallback is not tried.
std::optional<RecordList> jsonTicketRecords(const std::string& text)
{
    auto document = foundation::parseBoundedJson(text);
    if (document.is_discarded())
        return std::nullopt;
    RecordList records;
    if (!document.is_array())
        return records;
    for (auto& object : document) {
        // Elements that are not objects add no record, so the list can be shorter than the array.
        if (!object.is_object())
            continue;
        Record record;
        for (auto& [key, value] : object.items()) {
            if (auto field = jsonFieldText(value))
                record[key] = *field;
        }
        records.push_back(std::move(record));
    }
    return records;
}

// For "[{a:1,b:2},{c:3}]" the inner text "{a:1,b:2},{c:3}" splits into "{a:1,b:2}", ",{c:3" and
// ""; dropping the last leaves two parts, which lose one and two leading characters to become
// "a:1,b:2" and "c:3".
RecordList looseTicketRecords(const std::string& text)
{
    RecordList records;
    // The brackets go; without both there is nothing between them.
    if (text.size() < 2)
        return records;
    auto inner = text.substr(1, text.size() - 2);
    auto parts = split(inner, '}');
    // What follows the last "}" closes no object: it is empty in a well-formed text and no ticket otherwise.
    parts.pop_back();
    size_t index { 0 };
    for (auto part : parts) {
        // An empty part ends reading, so any tickets after it are dropped.
        if (part.empty())
            break;
        // Every quote goes, including any inside a value.
        std::erase(part, '"');
        // The "{" of the first object; "," and "{" of every later one.
        size_t skip = index == 0 ? 1 : 2;
        // A part no longer than its skip becomes empty and still adds an empty record.
        part = part.size() > skip ? part.substr(skip) : std::string();
        Record record;
        for (auto& pair : split(part, ',')) {
            // In "a:b:c" the key is "a" and the value "b"; the rest is dropped, and a repeated key
            // keeps its later value.
            auto pieces = split(pair, ':');
            // A pair without a value is no field.
            if (pieces.size() < 2)
                continue;
            record[pieces[0]] = pieces[1];
        }
        records.push_back(std::move(record));
        ++index;
    }
    return records;
}

}

void ticketModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    ticketId = valueFor(record, "ticketId");
    ticketNo = valueFor(record, "ticketNo");
    ticketStatus = valueFor(record, "ticketStatus");
    isRefundTicket = valueFor(record, "isRefundTicket");
}

std::string ticketModel::statusName(const std::optional<std::string>& ticketStatus)
{
    static const std::array<const char*, 5> names { "未使用", "已使用", "已过期", "退款中", "已退款" };
    // Only a single character '0' to '4' passes, so "10" or " 1" give empty; "3" minus '0' is
    // index 3, "退款中".
    if (!ticketStatus || ticketStatus->size() != 1 || (*ticketStatus)[0] < '0' || (*ticketStatus)[0] > '4')
        return {};
    return names[static_cast<size_t>((*ticketStatus)[0] - '0')];
}

void GrouponTicket::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    orderId = valueFor(record, "orderId");
    orderNum = valueFor(record, "orderNum");
    userId = valueFor(record, "userId");
    address = valueFor(record, "address");
    linkName = valueFor(record, "linkName");
    linkTel = valueFor(record, "linkTel");
    goodsId = valueFor(record, "goodsId");
    gbTickets = valueFor(record, "gbTickets");
    gbTitle = valueFor(record, "gbTitle");
    totalMoney = valueFor(record, "totalMoney");
    couponsMoney = valueFor(record, "couponsMoney");
    payMoney = valueFor(record, "payMoney");
    needAppointment = valueFor(record, "needAppointment");
    expDate = valueFor(record, "expDate");
    isRefund = valueFor(record, "isRefund");
    quantity = valueFor(record, "quantity");
    createDate = valueFor(record, "createDate");
    orderStatus = valueFor(record, "orderStatus");
    supportBackAtAll = valueFor(record, "supportBackAtAll");
    supportBackAtPast = valueFor(record, "supportBackAtPast");
    quantityRefund = valueFor(record, "quantityRefund");
    sellerId = valueFor(record, "sellerId");
    // Runs after gbTickets is read, since it parses that field.
    paraseTickets();
}

void GrouponTicket::paraseTickets()
{
    // Cleared first so that a rebuilt record holds only the tickets of its new text.
    ticketsList.clear();
    if (!gbTickets)
        return;
    for (auto& record : ticketRecords(*gbTickets))
        ticketsList.push_back(BaseModel::fromDictionary<ticketModel>(record));
}

RecordList GrouponTicket::ticketRecords(const std::string& text)
{
    // JSON wins whenever it parses, even when it yields no records.
    if (auto records = jsonTicketRecords(text))
        return *records;
    return looseTicketRecords(text);
}

std::string GrouponTicket::orderStatusName(const std::optional<std::string>& orderStatus)
{
    static const std::array<const char*, 8> names { "待处理", "处理中", "已完成", "已取消", "待付款", "待发货",
        "待收货", "待收款" };
    // States start at '1', so each shifts down by one: "1" is index 0, "待处理", and "8" is index 7,
    // "待收款".
    if (!orderStatus || orderStatus->size() != 1 || (*orderStatus)[0] < '1' || (*orderStatus)[0] > '8')
        return {};
    return names[static_cast<size_t>((*orderStatus)[0] - '1')];
}
