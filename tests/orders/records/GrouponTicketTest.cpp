/*
 * Checks how GrouponTicket turns its gbTickets text into ticketModel entries, and which names
 * GrouponTicket and ticketModel give to status codes. The helpers feed a record through
 * initWithDictionary and write each parsed ticket as one slash-joined string, so a whole ticket
 * list compares in a single EXPECT_EQ. The cases cover the quoted JSON form, a loose form with
 * bare keys and values, and broken or empty texts. A separate test checks that each paraseTickets
 * call builds the list again from scratch.
 */
#include "orders/records/GrouponTicket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A ticket as "id/number/state/refund", absent fields as "-".
std::string describe(const ticketModel& ticket)
{
    // "-" marks an absent field, so an absent field and a field whose text is "-" would look the
    // same; no case uses "-" as a value.
    auto part = [](const std::optional<std::string>& value) { return value.value_or("-"); };
    return part(ticket.ticketId) + "/" + part(ticket.ticketNo) + "/" + part(ticket.ticketStatus) + "/"
        + part(ticket.isRefundTicket);
}

// An absent text leaves the gbTickets key out of the record altogether, so "absent text" and
// "empty text" test different inputs.
std::vector<std::string> ticketsOf(const std::optional<std::string>& text)
{
    GrouponTicket order;
    Record record { { "orderId", "O1" } };
    if (text)
        record["gbTickets"] = *text;
    // initWithDictionary is the only call, so it must parse the tickets itself.
    order.initWithDictionary(record);
    std::vector<std::string> tickets;
    for (auto& ticket : order.ticketsList)
        tickets.push_back(describe(*ticket));
    return tickets;
}

TEST(GrouponTicketsText, ReadsTheServersFormsAndItsLooseOnes)
{
    using Tickets = std::vector<std::string>;
    // The quoted and the loose cases share one expected list, so both forms must give exactly the
    // same tickets.
    const Tickets twoTickets { "7/2001/0/0", "8/2002/3/1" };
    struct Case {
        const char* name;
        std::optional<std::string> text;
        Tickets tickets;
    } cases[] {
        { "quoted keys and values", R"([{"ticketId":"7","ticketNo":"2001","ticketStatus":"0","isRefundTicket":"0"},)"
                                    R"({"ticketId":"8","ticketNo":"2002","ticketStatus":"3","isRefundTicket":"1"}])",
            twoTickets },
        { "unquoted keys and values", "[{ticketId:7,ticketNo:2001,ticketStatus:0,isRefundTicket:0},"
                                      "{ticketId:8,ticketNo:2002,ticketStatus:3,isRefundTicket:1}]",
            twoTickets },
        { "JSON numbers", R"([{"ticketId":7,"ticketNo":2001,"ticketStatus":0,"isRefundTicket":0}])", { "7/2001/0/0" } },
        { "JSON with blanks", "[ { \"ticketId\" : \"7\" , \"ticketNo\" : \"2001\" } ]", { "7/2001/-/-" } },
        { "no tickets yet", "[]", {} },
        { "absent text", std::nullopt, {} },
        { "empty text", "", {} },
        { "one character", "[", {} },
        { "other keys are ignored", "[{ticketId:7,price:9,ticketNo:2001}]", { "7/2001/-/-" } },
        { "a later key replaces an earlier one", "[{ticketId:7,ticketId:9}]", { "9/-/-/-" } },
        // Only the loose form cuts at ":"; proper JSON keeps the whole text.
        { "loose value with a colon keeps its first part", "[{ticketId:7,ticketNo:10:30}]", { "7/10/-/-" } },
        { "JSON value with a colon stays whole", R"([{"ticketId":"7","ticketNo":"10:30"}])", { "7/10:30/-/-" } },
        { "two closing braces stop the loose form", "[{ticketId:7}}{ticketId:8}]", { "7/-/-/-" } },
        { "an object left open is no ticket", "[{ticketId:7},{ticketId:8]", { "7/-/-/-" } },
        { "a pair without a value is no field", "[{ticketId,ticketNo:2001}]", { "-/2001/-/-" } },
        { "valid JSON that is no list", R"({"ticketId":"7"})", {} },
        { "JSON list entries that are no objects", R"([1,"x",{"ticketId":"7","ticketNo":null}])", { "7/-/-/-" } },
        { "nested JSON values are no fields", R"([{"ticketId":{"a":1},"ticketNo":[1]}])", { "-/-/-/-" } },
    };
    // The case name goes into the failure message, so a mismatch names the row that failed.
    for (auto& c : cases)
        EXPECT_EQ(ticketsOf(c.text), c.tickets) << c.name;
}

TEST(GrouponTicketsText, ParsingAgainGivesNewUnselectedTickets)
{
    GrouponTicket order;
    order.initWithDictionary({ { "gbTickets", "[{ticketId:7},{ticketId:8}]" } });
    ASSERT_EQ(order.ticketsList.size(), 2u);
    // A copy of the first ticket pointer, kept so its identity can be compared after the next
    // parse.
    auto first = order.ticketsList[0];
    first->isSelected = true;
    order.paraseTickets();
    ASSERT_EQ(order.ticketsList.size(), 2u);
    // A new object stands in the first slot, and the selection made on the old one does not carry
    // over.
    EXPECT_NE(order.ticketsList[0], first);
    EXPECT_FALSE(order.ticketsList[0]->isSelected);
    EXPECT_FALSE(order.ticketsList[1]->isSelected);

    // With no text, a new parse leaves the list empty instead of keeping the tickets it had.
    order.gbTickets = std::nullopt;
    order.paraseTickets();
    EXPECT_TRUE(order.ticketsList.empty()) << "every parse replaces the list";
}

TEST(GrouponTicketRecord, ReadsItsFieldsAndNamesItsStates)
{
    GrouponTicket order;
    order.initWithDictionary({ { "orderId", "O9" }, { "orderNum", "G2612130001" }, { "quantity", "3" },
        { "payMoney", "297.00" }, { "orderStatus", "3" }, { "gbUrl", "x" } });
    EXPECT_EQ(order.orderId, "O9");
    EXPECT_EQ(order.orderNum, "G2612130001");
    EXPECT_EQ(order.quantity, "3");
    EXPECT_EQ(order.payMoney, "297.00");
    // totalMoney stays absent because the record never names it.
    EXPECT_FALSE(order.totalMoney) << "a key the reply lacks stays absent";
    // The record gives gbUrl as "x", yet it stays absent: initWithDictionary does not read that
    // key.
    EXPECT_FALSE(order.gbUrl) << "no reply fills it";

    // The order names and the ticket names differ: "0" has only a ticket name, "5" and "8" have
    // only order names, and codes with no name, the empty text and an absent code all give "".
    struct Case {
        std::optional<std::string> code;
        std::string order, ticket;
    } cases[] {
        { "0", "", "未使用" }, { "1", "待处理", "已使用" }, { "2", "处理中", "已过期" }, { "3", "已完成", "退款中" },
        { "4", "已取消", "已退款" }, { "5", "待付款", "" }, { "8", "待收款", "" }, { "9", "", "" }, { "10", "", "" },
        { "", "", "" }, { std::nullopt, "", "" },
    };
    for (auto& c : cases) {
        EXPECT_EQ(GrouponTicket::orderStatusName(c.code), c.order) << c.code.value_or("(absent)");
        EXPECT_EQ(ticketModel::statusName(c.code), c.ticket) << c.code.value_or("(absent)");
    }
}

}
