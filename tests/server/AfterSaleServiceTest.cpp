#include "app/RequestRoad.h"
#include "server/AfterSaleService.h"
#include "server/HomeServicesService.h"
#include "server/OrderService.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorTest.h"
#include "tests/support/RoadsMeet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using operatorstub::AfterSaleService;
using operatorstub::Fields;
using operatorstub::OrderService;

// The path where photos are uploaded before they are linked to a record.
const std::string servlet = "/filemanager/FileUploadAndDownloadServlet";
// Four tickets, 11 to 14. Only 13 is used (status "1"), so ticketStatuses for B1 reads "0010"
// until a refund marks tickets.
const std::string tickets = "[{\"ticketId\":\"11\",\"ticketNo\":\"2001\",\"ticketStatus\":\"0\",\"isRefundTicket\":\"0\"},"
                            "{\"ticketId\":\"12\",\"ticketNo\":\"2002\",\"ticketStatus\":\"0\",\"isRefundTicket\":\"0\"},"
                            "{\"ticketId\":\"13\",\"ticketNo\":\"2003\",\"ticketStatus\":\"1\",\"isRefundTicket\":\"0\"},"
                            "{\"ticketId\":\"14\",\"ticketNo\":\"2004\",\"ticketStatus\":\"0\",\"isRefundTicket\":\"0\"}]";

// The after-sale module over resident 1001's paid goods order G1 (24.50, waiting to be sent), unpaid G2, a
// group-buy order B1 of four tickets (one used) paid 80.00 after a coupon on 100.00, and resident 1002's
// paid order G9.
class AfterSaleServiceTest : public OperatorTest {
protected:
    // Each service is built after the services it takes by reference, and the members are declared
    // in that same order, so dependents are destroyed first. The base SetUp runs after the orders
    // are seeded and before the modules are installed.
    void SetUp() override
    {
        weChatPay = std::make_unique<operatorstub::WeChatPayService>(dataDir);
        homeServices = std::make_unique<operatorstub::HomeServicesService>(dataDir);
        orders = std::make_unique<OrderService>(dataDir, *weChatPay, *homeServices);
        orders->setOrders({
            goods("G1", "1001", "待发货", "1"),
            goods("G2", "1001", "待付款", "0"),
            goods("G9", "1002", "待发货", "1"),
            groupBuy("B1"),
        });
        afterSale = std::make_unique<AfterSaleService>(dataDir, *orders);
        OperatorTest::SetUp();
        orders->install(server);
        afterSale->install(server);
    }

    // 80.00 paid for four tickets makes each ticket's share 20.00, so two tickets may ask for
    // 40.00 but not 50.00.
    static OrderService::Order groupBuy(const std::string& id)
    {
        return { false, "1001",
            { { "orderId", id }, { "goodsId", "D7" }, { "orderStatus", "3" }, { "totalMoney", "100.00" },
                { "payMoney", "80.00" }, { "quantity", "4" }, { "gbTickets", tickets } },
            {}, "" };
    }

    // R3: 苹果 (GA) 30.00 and 香蕉 (GB) 10.00 with a coupon of 4.00 and 6.00 delivery, paid 42.00.
    static OrderService::Order twoLines()
    {
        return { false, "1001",
            { { "orderId", "R3" }, { "state", "待发货" }, { "ifPay", "1" }, { "asState", "0" }, { "money", "42.00" },
                { "couponsMoney", "4.00" }, { "sendMoney", "6.00" }, { "materials", "苹果:30.00:1,香蕉:10.00:1" },
                { "goodsIds", "GA,GB" }, { "sellerId", "S1" } },
            {}, "" };
    }

    // A goods order paid 24.50 with no after-sale yet ("0"); only the state and payment vary per
    // order.
    static OrderService::Order goods(const std::string& id, const std::string& owner, const std::string& state,
        const std::string& ifPay)
    {
        return { false, owner,
            { { "orderId", id }, { "state", state }, { "ifPay", ifPay }, { "asState", "0" }, { "money", "24.50" },
                { "sellerId", "S1" } },
            {}, "" };
    }

    static std::string form(const Fields& fields)
    {
        std::string body;
        // Keys are sent as written and values are URL-encoded, so Chinese text and empty values
        // survive the form.
        for (auto& [key, value] : fields)
            body += (body.empty() ? "" : "&") + key + "=" + httplib::detail::encode_query_param(value);
        return body;
    }

    RecordList post(const std::string& path, const Fields& fields, const std::string& element)
    {
        auto reply = client->Post("/" + path, form(fields), "application/x-www-form-urlencoded");
        // EXPECT rather than ASSERT, so the helper still returns. A failed reply gives an empty
        // list, and result then reports "none".
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? RequestRoad::getArrayFromXML(reply->body, element) : RecordList {};
    }

    std::string text(const std::string& path, const Fields& fields)
    {
        auto reply = client->Post("/" + path, form(fields), "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply && reply->status == 200);
        // A reply without a string yields "".
        return reply ? RequestRoad::getStringFromXML(reply->body).value_or("") : std::string();
    }

    RecordList get(const std::string& path, const Fields& fields, const std::string& element)
    {
        auto reply = client->Get("/" + path + "?" + form(fields));
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? RequestRoad::getArrayFromXML(reply->body, element) : RecordList {};
    }

    void upload(const std::string& fileId)
    {
        // Placeholder bytes are sent with the file id; later linking uses only the id.
        auto reply = client->Post(servlet, { { "fileid", fileId } }, "jpeg bytes", "text/html");
        ASSERT_TRUE(reply && reply->status == 200);
    }

    std::string registerFile(const std::string& recordId, const std::string& fileId,
        const char* path = AfterSaleService::kFilesPath)
    {
        // The record's id travels in the orderId field. The answer is "1" when the file gets
        // linked.
        return text(path, { { "fileId", fileId }, { "fileType", "1" }, { "orderId", recordId } });
    }

    static Fields goodsApplication(const std::string& recordId, Fields changes = {})
    {
        Fields fields { { "orderId", "G1" }, { "sellerId", "" }, { "goodsId", "" }, { "returnGoodsNum", "" },
            { "expressCompany", "" }, { "waybill", "" }, { "afterSalesType", "2" },
            { "afterSalesReason", "不想要了" }, { "userid", "1001" }, { "refundAmount", "24.50" },
            { "recordId", recordId }, { "details", "买错了" } };
        // Only keys already in the base form are replaced; a key the base form lacks is ignored.
        for (auto& [key, value] : changes) {
            for (auto& field : fields) {
                if (field.first == key)
                    field.second = value;
            }
        }
        return fields;
    }

    static Fields ticketRefund(
        const std::string& ids, const std::string& count, const std::string& amount, const std::string& orderId = "B1")
    {
        // The record id is derived from the ticket ids, so two refunds of the same tickets share
        // one record id unless underRecord gives the second one another.
        return { { "afterSalesType", "2" }, { "afterSalesReason", "不想要了" }, { "expressCompany", "" },
            { "waybill", "" }, { "userid", "1001" }, { "returnGoodsNum", count }, { "recordId", "r-" + ids },
            { "orderId", orderId }, { "details", "" }, { "refundAmount", amount }, { "allTicketsId", ids } };
    }

    std::string result(const Fields& fields, const char* path = AfterSaleService::kSavePath)
    {
        auto list = post(path, fields, "list");
        // Returns "none" when the reply held no list record.
        return list.empty() ? "none" : list.front()["result"];
    }

    // The same, by a client of its own, for a road that another thread takes.
    std::string resultOf(const Fields& fields, const char* path = AfterSaleService::kSavePath)
    {
        // Uses a fresh client for each call, so the two threads never share one client.
        auto reply = makeClient()->Post("/" + std::string(path), form(fields), "application/x-www-form-urlencoded");
        auto list = reply ? RequestRoad::getArrayFromXML(reply->body, "list") : RecordList {};
        return list.empty() ? "none" : list.front()["result"];
    }

    // The application's form under another record id.
    static Fields underRecord(Fields fields, const std::string& recordId)
    {
        for (auto& [key, value] : fields) {
            if (key == "recordId")
                value = recordId;
        }
        return fields;
    }

    // A change of an application, asking the amount again.
    static Fields changeOf(const std::string& afterSalesId, const std::string& amount)
    {
        return { { "afterSalesId", afterSalesId }, { "returnGoodsNum", "" }, { "afterSalesType", "2" },
            { "afterSalesReason", "不想要了" }, { "userid", "1001" }, { "refundAmount", amount }, { "recordId", "" },
            { "details", "" } };
    }

    // The open applications of the order that hold the ticket (any of the order's, without one).
    size_t openHolding(const std::string& orderId, const std::string& ticketId = {}) const
    {
        auto all = afterSale->applications();
        return std::count_if(all.begin(), all.end(), [&](const AfterSaleService::Application& each) {
            return each.orderId == orderId && each.state == AfterSaleService::State::Open
                && (ticketId.empty()
                    || std::find(each.ticketIds.begin(), each.ticketIds.end(), ticketId) != each.ticketIds.end());
        });
    }

    std::string ticketStatuses(const std::string& orderId = "B1") const
    {
        auto text = orders->order(orderId)->fields["gbTickets"];
        std::string statuses;
        // 15 is the length of the pattern ticketStatus":", so the next character is the status.
        // Statuses are read one character each, in ticket order, giving "0010" for the fixture.
        for (size_t at = text.find("ticketStatus\":\""); at != std::string::npos;
             at = text.find("ticketStatus\":\"", at + 1))
            statuses += text[at + 15];
        return statuses;
    }

    std::unique_ptr<operatorstub::WeChatPayService> weChatPay;
    std::unique_ptr<operatorstub::HomeServicesService> homeServices;
    std::unique_ptr<OrderService> orders;
    std::unique_ptr<AfterSaleService> afterSale;
};

TEST_F(AfterSaleServiceTest, ReasonsComeInTheirOrder)
{
    // Reasons come as a list of afterSalesReason elements, the first with id 1.
    auto reasons = get(AfterSaleService::kReasonsPath, {}, "afterSalesReason");
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.front()["afterSalesReasonId"], "1");
    EXPECT_FALSE(reasons.front()["afterSalesReasonName"].empty());
}

TEST_F(AfterSaleServiceTest, ApplicationsTheServerMustRefuse)
{
    struct Case {
        const char* name;
        Fields fields;
    };
    // Each case has its own record id, so none can be taken for a repeat of another. For the
    // tickets, two of them may ask for at most 2 × 20.00 = 40.00.
    const Case cases[] = {
        { "another resident's order", goodsApplication("a1", { { "orderId", "G9" } }) },
        { "an unpaid order", goodsApplication("a2", { { "orderId", "G2" } }) },
        { "an unknown order", goodsApplication("a3", { { "orderId", "G404" } }) },
        { "no reason", goodsApplication("a4", { { "afterSalesReason", "" } }) },
        { "no type", goodsApplication("a5", { { "afterSalesType", "0" } }) },
        { "a return without waybill", goodsApplication("a6", { { "afterSalesType", "3" }, { "expressCompany", "顺丰快递" } }) },
        { "more than was paid", goodsApplication("a7", { { "refundAmount", "24.51" } }) },
        { "a negative amount", goodsApplication("a8", { { "refundAmount", "-1" } }) },
        { "a used ticket", ticketRefund("11,13", "2", "40.00") },
        { "a ticket of no order", ticketRefund("11,99", "2", "40.00") },
        { "a ticket twice", ticketRefund("11,11", "2", "40.00") },
        { "a count that is not the tickets'", ticketRefund("11,12", "3", "40.00") },
        { "more than the tickets' share of the amount paid", ticketRefund("11,12", "2", "50.00") },
        { "no tickets", ticketRefund("", "0", "20.00") },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(result(c.fields), "0");
    }
    // Refused applications leave no record, no after-sale mark on G1 and no ticket marked.
    EXPECT_TRUE(afterSale->applications().empty());
    EXPECT_EQ(orders->order("G1")->fields["asState"], "0");
    EXPECT_EQ(ticketStatuses(), "0010");
}

TEST_F(AfterSaleServiceTest, AnApplicationCarriesItsPhotosAndMarksTheOrder)
{
    upload("f1");
    EXPECT_EQ(registerFile("rec1", "f1"), "1");
    // Linking the same file to the same record again is accepted.
    EXPECT_EQ(registerFile("rec1", "f1"), "1") << "the same link again";
    // A file already linked to rec1 cannot be moved to another record.
    EXPECT_EQ(registerFile("rec2", "f1"), "0") << "a file of another record";
    EXPECT_EQ(registerFile("rec1", "never-uploaded"), "0");
    EXPECT_EQ(registerFile("", "f1"), "0");

    // Record rec1 carries f1, which shows up below as the application's attachment.
    EXPECT_EQ(result(goodsApplication("rec1")), "1");
    // The same record id again answers "1" without creating a second application.
    EXPECT_EQ(result(goodsApplication("rec1")), "1") << "a repeat whose answer was lost";
    ASSERT_EQ(afterSale->applications().size(), 1u);
    // "1" marks the order as having an open after-sale.
    EXPECT_EQ(orders->order("G1")->fields["asState"], "1");
    // A second whole-order application is refused while one is open.
    EXPECT_EQ(result(goodsApplication("rec3")), "0") << "one open application per order";

    auto detail = get(AfterSaleService::kDetailPath, { { "orderId", "G1" }, { "goodsId", "" } }, "tbgAfterSale");
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0]["afterSalesStateName"], "申请中");
    EXPECT_EQ(detail[0]["afterSalesTypeId"], "2");
    // The reason field carries the text as it was sent, not an id.
    EXPECT_EQ(detail[0]["afterSaleReasonId"], "不想要了");
    EXPECT_EQ(detail[0]["refundAmount"], "24.50");
    // The attachment is the file id with ".jpg" added.
    EXPECT_EQ(detail[0]["attachments"], "f1.jpg");
    EXPECT_EQ(detail[0]["latestActionTitle"], "提交申请");
    EXPECT_EQ(detail[0]["sellerShop"], "S1");
    EXPECT_TRUE(get(AfterSaleService::kDetailPath, { { "orderId", "G9" }, { "goodsId", "" } }, "tbgAfterSale").empty());
}

TEST_F(AfterSaleServiceTest, OnlyTheApplicantWithdrawsAnOpenApplication)
{
    ASSERT_EQ(result(goodsApplication("rec1")), "1");
    auto id = afterSale->applications().front().afterSalesId;
    // Neither another resident nor a request naming no user can withdraw.
    EXPECT_EQ(text(AfterSaleService::kCancelPath, { { "afterSalesId", id }, { "userid", "1002" } }), "0");
    EXPECT_EQ(text(AfterSaleService::kCancelPath, { { "afterSalesId", id } }), "0");
    EXPECT_EQ(text(AfterSaleService::kCancelPath, { { "afterSalesId", id }, { "userid", "1001" } }), "1");
    // A withdrawn application marks the order "4".
    EXPECT_EQ(orders->order("G1")->fields["asState"], "4");
    // Once withdrawn, the application is no longer open, so a second withdrawal fails.
    EXPECT_EQ(text(AfterSaleService::kCancelPath, { { "afterSalesId", id }, { "userid", "1001" } }), "0");
    EXPECT_EQ(result(goodsApplication("rec4")), "1") << "a withdrawn application makes room for a new one";
}

TEST_F(AfterSaleServiceTest, AChangeReopensTheApplicationAndIsInItsHistory)
{
    ASSERT_EQ(result(goodsApplication("rec1")), "1");
    auto id = afterSale->applications().front().afterSalesId;
    // Refusing the application marks the order "2".
    ASSERT_TRUE(afterSale->decide(id, false));
    EXPECT_EQ(orders->order("G1")->fields["asState"], "2");
    Fields change { { "afterSalesId", id }, { "returnGoodsNum", "" }, { "afterSalesType", "3" },
        { "afterSalesReason", "发错货或少发货" }, { "userid", "1001" }, { "refundAmount", "20.00" },
        { "recordId", "rec5" }, { "details", "" } };
    Fields stranger = change;
    // Index 4 is userid, so this change comes from another resident and is refused.
    stranger[4].second = "1002";
    EXPECT_EQ(result(stranger, AfterSaleService::kUpdatePath), "0");
    // The change reopens the refused application with the new type and amount, and marks the order
    // open again.
    EXPECT_EQ(result(change, AfterSaleService::kUpdatePath), "1");
    auto application = *afterSale->application(id);
    EXPECT_EQ(application.state, AfterSaleService::State::Open);
    EXPECT_EQ(application.type, "3");
    EXPECT_EQ(application.refundAmount, "20.00");
    EXPECT_EQ(orders->order("G1")->fields["asState"], "1");

    auto steps = get(AfterSaleService::kHistoryPath, { { "afterSalesId", id } }, "tbgAfterSaleDealRecord");
    std::vector<std::string> names;
    for (auto& step : steps)
        names.push_back(step["operationName"]);
    // The history keeps each step in order: submitted, refused by the seller, changed.
    EXPECT_EQ(names, (std::vector<std::string> { "提交申请", "商家拒绝售后", "修改申请" }));
}

TEST_F(AfterSaleServiceTest, ATicketRefundCoversUnusedTicketsUntilWithdrawn)
{
    EXPECT_EQ(result(ticketRefund("11,12", "2", "40.00")), "1");
    // Tickets 11 and 12 turn "3" while their refund is open; used ticket 13 keeps its "1".
    EXPECT_EQ(ticketStatuses(), "3310");
    EXPECT_EQ(result(ticketRefund("12,14", "2", "40.00")), "0") << "a ticket already being refunded";

    auto detail = get(AfterSaleService::kDetailPath, { { "orderId", "B1" }, { "goodsId", "D7" } }, "tbgAfterSale");
    ASSERT_EQ(detail.size(), 1u);
    // Lists ticket numbers, not ids, each followed by a comma.
    EXPECT_EQ(detail[0]["allTicketsNum"], "2001,2002,");
    EXPECT_EQ(detail[0]["afterSaleNum"], "2");
    auto byTicket = get(AfterSaleService::kTicketHistoryPath, { { "ticketId", "12" } }, "tbgAfterSaleDealRecord");
    ASSERT_EQ(byTicket.size(), 1u);
    // The ticket's history leads to the same application; ticket 14, never asked for, has none.
    EXPECT_EQ(byTicket[0]["afterSalesId"], detail[0]["afterSalesId"]);
    EXPECT_TRUE(get(AfterSaleService::kTicketHistoryPath, { { "ticketId", "14" } }, "tbgAfterSaleDealRecord").empty());

    EXPECT_EQ(text(AfterSaleService::kCancelPath, { { "afterSalesId", detail[0]["afterSalesId"] }, { "userid", "1001" } }), "1");
    // Withdrawing puts both tickets back to unused.
    EXPECT_EQ(ticketStatuses(), "0010");
}

TEST_F(AfterSaleServiceTest, AMessageIsKeptOnceWithItsPhotos)
{
    ASSERT_EQ(result(goodsApplication("rec1")), "1");
    auto id = afterSale->applications().front().afterSalesId;
    upload("m1");
    // The message's photo is linked through its own path, under the message's record id.
    EXPECT_EQ(registerFile("msg1", "m1", AfterSaleService::kMessageFilesPath), "1");
    Fields message { { "afterSalesId", id }, { "content", "请尽快处理" }, { "userid", "1001" }, { "recordId", "msg1" } };
    EXPECT_EQ(text(AfterSaleService::kMessagePath, message), "1");
    // A repeat under msg1 is kept only once.
    EXPECT_EQ(text(AfterSaleService::kMessagePath, message), "1") << "a repeat whose answer was lost";

    // Index 1 is content, 2 is userid and 3 is recordId. Each refused variant gets a new record
    // id, except the last, which reuses the application's record rec1.
    Fields stranger = message;
    stranger[2].second = "1002";
    stranger[3].second = "msg2";
    Fields empty = message;
    empty[1].second = "";
    empty[3].second = "msg3";
    Fields applicationRecord = message;
    applicationRecord[3].second = "rec1";
    for (auto* refused : { &stranger, &empty, &applicationRecord })
        EXPECT_EQ(text(AfterSaleService::kMessagePath, *refused), "0");

    auto steps = get(AfterSaleService::kHistoryPath, { { "afterSalesId", id } }, "tbgAfterSaleDealRecord");
    // The submission plus one message: the repeat added no step.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1]["operationName"], "留言");
    EXPECT_EQ(steps[1]["content"], "请尽快处理");
    EXPECT_EQ(steps[1]["attachment"], "m1.jpg");
}

// A goods line's refund is at most the line's share of what was paid after the coupons, by the rule the
// application form fills the amount with.
TEST_F(AfterSaleServiceTest, ALinesRefundIsItsShareOfWhatWasPaid)
{
    auto paidOrder = [](const std::string& id, const std::string& money, const std::string& coupons,
                         const std::string& send, const std::string& materials) {
        return OrderService::Order { false, "1001",
            { { "orderId", id }, { "state", "待发货" }, { "ifPay", "1" }, { "asState", "0" }, { "money", money },
                { "couponsMoney", coupons }, { "sendMoney", send }, { "materials", materials }, { "sellerId", "S1" } },
            {}, "" };
    };
    // 2 × 有机大米 at 39.90 with a coupon of 20.00; 苹果 30.00 and 香蕉 10.00 with a coupon of 4.00 and 6.00 delivery.
    orders->addOrder(paidOrder("R1", "59.80", "20.00", "0.00", "有机大米:39.90:2"));
    orders->addOrder(paidOrder("R2", "42.00", "4.00", "6.00", "苹果:30.00:1,香蕉:10.00:1"));
    struct Case {
        const char* name;
        const char* orderId;
        const char* units;
        const char* amount;
        const char* result;
    };
    // R1's line costs 79.80 but 59.80 was paid, so each of its two units may get 29.90. R2's goods
    // come to 40.00; 42.00 paid less 6.00 delivery leaves 36.00, of which the 30.00 apple line's
    // share is 36.00 × 30 / 40 = 27.00.
    const Case cases[] = {
        { "the line's price, past what was paid", "R1", "2", "79.80", "0" },
        { "one of two units asking for both", "R1", "1", "59.80", "0" },
        { "one of two units, a cent past its part", "R1", "1", "29.91", "0" },
        { "more units than the order has", "R1", "3", "10.00", "0" },
        { "a count that is no number", "R1", "x", "10.00", "0" },
        { "the larger line's share and a cent", "R2", "1", "27.01", "0" },
        { "one of two units, its part", "R1", "1", "29.90", "1" },
        { "the larger line's share, the delivery left out", "R2", "1", "27.00", "1" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No goodsId is sent, so for R2 the cases expect the larger line's bound of 27.00.
        auto fields = goodsApplication(std::string("line-") + c.name,
            { { "orderId", c.orderId }, { "returnGoodsNum", c.units }, { "refundAmount", c.amount } });
        EXPECT_EQ(result(fields), c.result);
        // Each accepted application is withdrawn, so the next case finds the order free.
        for (auto& each : afterSale->applications()) {
            if (each.state == AfterSaleService::State::Open)
                text(AfterSaleService::kCancelPath, { { "afterSalesId", each.afterSalesId }, { "userid", "1001" } });
        }
    }
    // The whole line: the amount paid, as the order-level refund asks.
    EXPECT_EQ(result(goodsApplication("line-whole", { { "orderId", "R1" }, { "returnGoodsNum", "2" }, { "refundAmount", "59.80" } })), "1");
    // A change keeps the line's bound.
    auto id = afterSale->applications().back().afterSalesId;
    // back() is the whole-line application just accepted; index 5 is refundAmount.
    Fields change { { "afterSalesId", id }, { "returnGoodsNum", "2" }, { "afterSalesType", "2" },
        { "afterSalesReason", "不想要了" }, { "userid", "1001" }, { "refundAmount", "59.81" }, { "recordId", "" },
        { "details", "" } };
    // 59.81 is more than the 59.80 paid and is refused; 50.00 is within it and is taken.
    EXPECT_EQ(result(change, AfterSaleService::kUpdatePath), "0");
    change[5].second = "50.00";
    EXPECT_EQ(result(change, AfterSaleService::kUpdatePath), "1");
}

// After-sales are per line: 苹果 30.00 and 香蕉 10.00 with a coupon of 4.00 and 6.00 delivery, paid 42.00. Each line
// takes its own application within its share (27.00 and 9.00), the whole order's within what they leave, and
// never more in all than was paid.
TEST_F(AfterSaleServiceTest, EachLineTakesItsOwnApplicationWithinWhatTheOrderHasLeft)
{
    // 42.00 paid less 6.00 delivery leaves 36.00 for the goods, split as 27.00 and 9.00 in
    // proportion to the lines' prices of 30.00 and 10.00.
    orders->addOrder(twoLines());
    struct Step {
        const char* name;
        const char* goodsId;
        const char* amount;
        const char* result;
    };
    // Steps run in order on the same order. Once both lines hold their 36.00, 42.00 − 36.00 = 6.00
    // is left for a whole-order application, and after that is taken nothing more fits.
    const Step steps[] = {
        { "the apple's line, its share", "GA", "27.00", "1" },
        { "the apple's line again", "GA", "1.00", "0" },
        { "a goods the order has not", "GX", "1.00", "0" },
        { "the banana's line past its share", "GB", "9.01", "0" },
        { "the banana's line beside the apple's", "GB", "9.00", "1" },
        { "the whole order past what is left", "", "6.01", "0" },
        { "the whole order, what is left", "", "6.00", "1" },
        { "anything more", "", "0.01", "0" },
    };
    size_t kept = 0;
    for (auto& step : steps) {
        SCOPED_TRACE(step.name);
        auto fields = goodsApplication(std::string("per-line-") + step.name,
            { { "orderId", "R3" }, { "goodsId", step.goodsId }, { "sellerId", "S1" }, { "refundAmount", step.amount } });
        EXPECT_EQ(result(fields), step.result);
        // Counts the accepted steps; the assert below checks that each refusal added nothing.
        kept += std::string(step.result) == "1";
        ASSERT_EQ(afterSale->applications().size(), kept);
        if (std::string(step.result) == "1") {
            // The application keeps the goods it was made for, which is empty for the whole order.
            EXPECT_EQ(afterSale->applications().back().goodsId, step.goodsId);
        }
    }
    EXPECT_EQ(orders->order("R3")->fields["asState"], "1");
    // Each line's detail is its own application.
    for (auto* line : { "GA", "GB" }) {
        auto detail = get(AfterSaleService::kDetailPath, { { "orderId", "R3" }, { "goodsId", line } }, "tbgAfterSale");
        ASSERT_EQ(detail.size(), 1u) << line;
        EXPECT_EQ(detail[0]["refundAmount"], std::string(line) == "GA" ? "27.00" : "9.00");
    }
    // Withdrawing one line's application keeps the order in after-sale while another is open.
    auto banana = afterSale->applications()[1].afterSalesId;
    EXPECT_EQ(text(AfterSaleService::kCancelPath, { { "afterSalesId", banana }, { "userid", "1001" } }), "1");
    EXPECT_EQ(orders->order("R3")->fields["asState"], "1");
}

// A paid service order cancelled before it was handled is closed with the money held: its refund, at most
// what was paid, is accepted. Closed orders that were never paid have nothing to give back.
TEST_F(AfterSaleServiceTest, AClosedPaidServiceOrderIsRefunded)
{
    auto serviceOrder = [](const std::string& id, const std::string& ifPay) {
        return OrderService::Order { true, "1001",
            { { "orderId", id }, { "state", "待处理" }, { "stateId", "2" }, { "payment", "0" }, { "ifPay", ifPay },
                { "asState", "0" }, { "money", "30.00" }, { "sellerId", "S1" } },
            {}, "" };
    };
    orders->addOrder(serviceOrder("V1", "1"));
    orders->addOrder(serviceOrder("V2", "0"));
    // Cancelling goes through the order module, which names the user userId, unlike the after-sale
    // forms' userid.
    for (auto* id : { "V1", "V2" })
        ASSERT_EQ(text(OrderService::kCancelPath, { { "orderId", id }, { "userId", "1001" } }), "1");
    // Cancelled before it was handled, V1 ends up closed.
    ASSERT_EQ(orders->order("V1")->fields["state"], "已关闭");
    auto refund = [](const std::string& id, const std::string& amount) {
        return goodsApplication("svc-" + id + "-" + amount, { { "orderId", id }, { "refundAmount", amount } });
    };
    EXPECT_EQ(result(refund("V2", "30.00")), "0") << "a closed order that was never paid";
    EXPECT_EQ(result(refund("V1", "30.01")), "0") << "more than was paid";
    // Exactly the 30.00 paid is accepted, and it marks the order.
    EXPECT_EQ(result(refund("V1", "30.00")), "1");
    EXPECT_EQ(orders->order("V1")->fields["asState"], "1");
}

}

TEST_F(AfterSaleServiceTest, TicketRefundsTogetherNeverPassWhatWasPaid)
{
    // Three unused tickets paid 2.00 together: each one's share, 0.666..., rounds to 0.67, but three of them
    // would give back 2.01. The last ticket gets what is left.
    orders->changeOrder("B1", [](OrderService::Order& order) {
        // Cuts B1 down to three unused tickets paid 2.00 in all; used ticket 13 is gone from the
        // list.
        order.fields["payMoney"] = "2.00";
        order.fields["quantity"] = "3";
        order.fields["gbTickets"] = "[{\"ticketId\":\"11\",\"ticketNo\":\"2001\",\"ticketStatus\":\"0\"},"
                                    "{\"ticketId\":\"12\",\"ticketNo\":\"2002\",\"ticketStatus\":\"0\"},"
                                    "{\"ticketId\":\"14\",\"ticketNo\":\"2004\",\"ticketStatus\":\"0\"}]";
    });
    EXPECT_EQ(result(ticketRefund("11", "1", "0.67")), "1");
    EXPECT_EQ(result(ticketRefund("12", "1", "0.67")), "1");
    // Three shares of 0.67 would make 2.01, so after two of them the last ticket gets 2.00 − 1.34
    // = 0.66.
    EXPECT_EQ(result(ticketRefund("14", "1", "0.67")), "0") << "2.01 in all for 2.00 paid";
    EXPECT_EQ(result(ticketRefund("14", "1", "0.66")), "1");

    // A refused application holds nothing back: its tickets' share can be asked again.
    auto applications = afterSale->applications();
    ASSERT_EQ(applications.size(), 3u);
    // Refuses the second application, the one for ticket 12.
    ASSERT_TRUE(afterSale->decide(applications[1].afterSalesId, false));
    auto again = [](const std::string& amount, const std::string& recordId) {
        // A new record id, so the request is not taken as a repeat of r-12.
        auto fields = ticketRefund("12", "1", amount);
        for (auto& [key, value] : fields) {
            if (key == "recordId")
                value = recordId;
        }
        return fields;
    };
    // The refusal freed 0.67: 2.00 − 0.67 − 0.66 leaves 0.67, so 0.68 is too much and 0.67 fits.
    EXPECT_EQ(result(again("0.68", "r-12-again")), "0");
    EXPECT_EQ(result(again("0.67", "r-12-again")), "1");
}

// A refused application gave its tickets or its line back; opening it again by a change takes them again only while
// no other application took them meanwhile, so that one refund never holds what another holds.
TEST_F(AfterSaleServiceTest, ARefusedApplicationOpensAgainOnlyWhileWhatItAskedIsFree)
{
    orders->addOrder(twoLines());
    auto apple = [](const std::string& recordId) {
        return goodsApplication(recordId, { { "orderId", "R3" }, { "goodsId", "GA" }, { "refundAmount", "10.00" } });
    };
    auto ticket = [](const std::string& id, const std::string& recordId) {
        return underRecord(ticketRefund(id, "1", "20.00"), recordId);
    };
    struct Case {
        const char* name;
        Fields refused; // the application the seller refuses, then changed
        std::optional<Fields> meanwhile; // another application, made while it was refused
        const char* orderId;
        const char* ticketId;
        const char* changed; // the change's answer
    };
    const Case cases[] = {
        { "its ticket, taken by another refund", ticket("12", "r-12"), ticket("12", "r-12-again"), "B1", "12", "0" },
        { "its line, taken by another application", apple("line-GA"), apple("line-GA-again"), "R3", "", "0" },
        { "the whole order, while another of it is open", goodsApplication("whole", { { "refundAmount", "10.00" } }),
            goodsApplication("whole-again", { { "refundAmount", "10.00" } }), "G1", "", "0" },
        { "its ticket, still unused", ticket("14", "r-14"), std::nullopt, "B1", "14", "1" },
    };
    // Each case submits an application, has it refused through decide, possibly loses its claim to
    // a new application, then asks to reopen it by a change.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(result(c.refused), "1");
        auto id = afterSale->applications().back().afterSalesId;
        ASSERT_TRUE(afterSale->decide(id, false));
        if (c.meanwhile) {
            ASSERT_EQ(result(*c.meanwhile), "1");
        }
        // A ticket's share is 20.00; the line and whole-order cases had asked for 10.00.
        auto asked = c.ticketId[0] ? "20.00" : "10.00";
        EXPECT_EQ(result(changeOf(id, asked), AfterSaleService::kUpdatePath), c.changed);
        // Either way, exactly one open application holds the claim: the one made meanwhile, or the
        // changed one when nothing else took it.
        EXPECT_EQ(openHolding(c.orderId, c.ticketId), 1u);
    }
    // Both tickets are being refunded, each by one application: 12 by the later one, 14 by the one changed.
    EXPECT_EQ(ticketStatuses(), "0313");
}

// Two roads that take the same ticket meet inside the step in which the first has read the order's tickets: the
// first takes the ticket, the second finds it taken, and the ticket is refunded once.
TEST_F(AfterSaleServiceTest, TwoRoadsTakingOneTicketInsideTheStepRefundItOnce)
{
    struct Case {
        const char* name;
        const char* secondPath;
        std::function<Fields(const std::string& orderId)> second; // made before the roads start
    };
    const Case cases[] = {
        { "two refunds of one ticket", AfterSaleService::kSavePath,
            [](const std::string& orderId) {
                return underRecord(ticketRefund("11", "1", "20.00", orderId), "r-11-again");
            } },
        { "a refund of the ticket and one of it and another", AfterSaleService::kSavePath,
            [](const std::string& orderId) { return ticketRefund("11,12", "2", "40.00", orderId); } },
        { "a refund of the ticket and a change of a refused refund of it", AfterSaleService::kUpdatePath,
            [this](const std::string& orderId) {
                EXPECT_EQ(result(underRecord(ticketRefund("11", "1", "20.00", orderId), "r-11-refused")), "1");
                auto refused = afterSale->applications().back().afterSalesId;
                EXPECT_TRUE(afterSale->decide(refused, false));
                return changeOf(refused, "20.00");
            } },
    };
    // Starts at 1, so the cases get fresh orders B2, B3 and B4 that none of the other cases'
    // applications touch.
    int made = 1;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto orderId = "B" + std::to_string(++made);
        orders->addOrder(groupBuy(orderId));
        // The second request is built before the roads start; the third case submits and refuses
        // its refund here, outside the meeting.
        auto second = c.second(orderId);
        // Holds the first request that reaches the kOrderLooked step point until secondDone is
        // called.
        testsupport::RoadsMeet meet(afterSale->stepPoints(), AfterSaleService::kOrderLooked);
        std::string firstSaid;
        // firstSaid is written by the thread and read only after join.
        std::thread first(
            [&] { firstSaid = resultOf(underRecord(ticketRefund("11", "1", "20.00", orderId), "first-" + orderId)); });
        // Waits until the first request is held inside the step.
        EXPECT_TRUE(meet.firstInside());
        // The second request runs to its answer while the first is still held.
        auto secondSaid = resultOf(second, c.secondPath);
        meet.secondDone();
        first.join();

        // The step point reports the order it was reached for.
        EXPECT_EQ(meet.key(), orderId);
        EXPECT_EQ(firstSaid, "1");
        EXPECT_EQ(secondSaid, "0") << "the ticket is the first refund's";
        EXPECT_EQ(openHolding(orderId, "11"), 1u);
        // At most one open application exists on the order at all, so in the third case the
        // refused application stayed refused.
        EXPECT_EQ(openHolding(orderId), 1u);
        // Only 11 is marked. 12 stays unused when the two-ticket refund is refused, and 13 is the
        // used ticket.
        EXPECT_EQ(ticketStatuses(orderId), "3010");
    }
}
