#include "server/Books.h"
#include "app/RequestRoad.h"
#include "server/ChargeRecordService.h"
#include "server/HomeServicesService.h"
#include "server/OperatorServices.h"
#include "server/OrderService.h"
#include "server/PlatformNotices.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorTest.h"
#include "tests/support/RoadsMeet.h"
#include "tests/support/SmallDisk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

using operatorstub::Books;
using operatorstub::ChargeRecordService;
using operatorstub::OrderService;

const std::string kModule = "/kvtapp/rest/goodsModuleInfo/";
const std::string kWeChatKey = "0books0test0merchant0api0key0000";
using XmlFields = std::map<std::string, std::string>;

std::string xmlOf(const XmlFields& fields)
{
    std::string xml = "<xml>";
    for (auto& [key, value] : fields)
        xml += "<" + key + "><![CDATA[" + value + "]]></" + key + ">";
    return xml + "</xml>";
}

// The whole operator over a small estate: deal D1 at 99.00, resident 1001's unpaid service order V1 of 80.00
// (number SV1) and home-service web order 17 of 25.50 (number S1), a house of 1001 and one of 1100 in the charge
// system; the wallet's ledger in the test's home.
class BooksTest : public OperatorTest {
protected:
    void SetUp() override
    {
        writeFile(dataDir / "seed/groupbuys.xml", R"(<groupbuys><project><projectId>7</projectId>
  <goods><goodsId>D1</goodsId><goodsName>保洁三次</goodsName><goodsActualPrice>99.00</goodsActualPrice>
    <needAppointment>1</needAppointment><supportBack>3</supportBack><sellerId>S1</sellerId>
    <groupBuyStartTime>2020-01-01 00:00:00</groupBuyStartTime><groupBuyEndTime>2099-12-31 22:00:00</groupBuyEndTime></goods>
</project></groupbuys>)");
        writeFile(dataDir / "seed/orders.xml", R"(<orders><owner><userId>1001</userId>
  <crmOrder><kind>service</kind><orderId>V1</orderId><orderNum>SV1</orderNum><state>待付款</state><stateId>1</stateId><payment>0</payment><ifPay>0</ifPay><money>80.00</money></crmOrder>
</owner></orders>)");
        writeFile(dataDir / "seed/home-services.xml",
            "<homeServices><order><orderId>17</orderId><orderNo>S1</orderNo><money>25.50</money>"
            "<memberId>1001</memberId><goodsId>70</goodsId></order></homeServices>");
        writeFile(dataDir / "seed/bills.xml", R"(<charges>
  <building><ownerId>13800138000</ownerId><userId>1001</userId><ownerPhone>13800138000</ownerPhone><buildingId>B1</buildingId><isDefault>1</isDefault></building>
  <building><ownerId>13900139000</ownerId><userId>1100</userId><ownerPhone>13900139000</ownerPhone><buildingId>B2</buildingId><isDefault>1</isDefault></building>
</charges>)");
        std::ofstream(ledger) << "";
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        orders().setWalletLedger(ledger);
        weChatPay().setWalletLedger(ledger);
        platforms().setWalletLedger(ledger);
        weChatPay().addMerchant("wxapp", "1900000109", kWeChatKey);
        OperatorTest::SetUp();
    }

    OrderService& orders() { return services->module<OrderService>(); }
    operatorstub::WeChatPayService& weChatPay() { return services->module<operatorstub::WeChatPayService>(); }
    ChargeRecordService& charges() { return services->module<ChargeRecordService>(); }
    operatorstub::PlatformNotices& platforms() { return services->module<operatorstub::PlatformNotices>(); }

    void walletPaid(const std::string& line) { std::ofstream(ledger, std::ios::app) << line << "\n"; }

    std::string post(const std::string& path, const httplib::Params& params)
    {
        auto reply = client->Post(path, params);
        EXPECT_TRUE(reply && reply->status == 200) << path;
        return reply ? reply->body : std::string();
    }

    // A group-buy order of two tickets of D1 (198.00) by the resident; its order id and number.
    std::pair<std::string, std::string> groupBuy(const std::string& owner = "1001")
    {
        auto list = RequestRoad::getArrayFromXML(
            post(kModule + "uploadGoodsOrderForGroupBuy",
                { { "creator", "李雷" }, { "goodsIds", "D1:99.00:2" }, { "ownerid", owner }, { "sellerId", "S1" },
                    { "couponsId", "" }, { "couponsMoney", "0.00" }, { "totalMoney", "198.00" },
                    { "payMoney", "198.00" } }),
            "list");
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? std::pair<std::string, std::string> {}
                            : std::pair { list[0]["orderId"], list[0]["orderNum"] };
    }

    // The tickets the app's own report of the group-buy payment gets.
    std::string tickets(const std::string& orderId)
    {
        auto list = RequestRoad::getArrayFromXML(
            post(kModule + "generateTicketsForGroupBuy", { { "orderId", orderId } }), "groupBuyOrder");
        return list.empty() ? std::string() : list[0]["gbTickets"];
    }

    std::string alipayNotice(const std::string& trade, const std::string& amount)
    {
        return post(std::string("/") + Books::kAlipayNotifyPath,
            { { "notify_type", "trade_status_sync" }, { "out_trade_no", trade }, { "trade_status", "TRADE_SUCCESS" },
                { "total_fee", amount } });
    }

    // A bill payment registered from the bill page; the operator's answer.
    std::string billRecord(
        const std::string& owner, const std::string& house, const std::string& serial, const std::string& amount)
    {
        auto body = post("/" + std::string(ChargeRecordService::kUploadPaymentRecordPath),
            { { "buildingId", house }, { "paymentAmount", amount }, { "ownerId", owner },
                { "paymentDate", "2026-12-15 10:00:00" }, { "paymentType", "409" }, { "paySerNo", serial } });
        auto start = body.find("<string>");
        auto end = body.find("</string>");
        return start == std::string::npos || end == std::string::npos ? body : body.substr(start + 8, end - start - 8);
    }

    std::string recordState(const std::string& serial)
    {
        for (auto& each : charges().payments()) {
            if (each.paySerNo == serial)
                return each.state;
        }
        return "none";
    }

    std::vector<std::string> paidBy(const std::string& trade)
    {
        for (auto& payment : orders().books().payments()) {
            if (payment.tradeNo == trade && !payment.duplicate && !payment.stray)
                return payment.paidOrderIds;
        }
        return {};
    }

    XmlFields postXml(const std::string& path, const std::string& body)
    {
        auto reply = client->Post(path, body, "text/xml");
        EXPECT_TRUE(reply && reply->status == 200) << path;
        return reply ? operatorstub::WeChatPayService::fieldsOf(reply->body).value_or(XmlFields {}) : XmlFields {};
    }

    // The app's unified order of the trade for the fee in fen, whose notice goes to the notify path (on this
    // server); its prepay id.
    std::string unifiedOrder(
        const std::string& trade, const std::string& fee, const std::string& notifyPath = Books::kWeChatNotifyPath)
    {
        XmlFields fields { { "appid", "wxapp" }, { "mch_id", "1900000109" }, { "nonce_str", "n1" },
            { "trade_type", "APP" }, { "body", "阳光物业" }, { "out_trade_no", trade }, { "total_fee", fee },
            { "notify_url", server.baseURL() + notifyPath }, { "spbill_create_ip", "127.0.0.1" } };
        fields["sign"] = operatorstub::WeChatPayService::sign(fields, kWeChatKey);
        auto answer = postXml("/pay/unifiedorder", xmlOf(fields));
        EXPECT_EQ(answer["result_code"], "SUCCESS") << trade;
        return answer["prepay_id"];
    }

    // The simulated WeChat reports the prepay id paid; WeChat Pay's answer, once the notices it sends ended.
    std::string weChatPaid(const std::string& prepayId)
    {
        auto answer = postXml(
            "/" + std::string(operatorstub::WeChatPayService::kWalletPaidPath), xmlOf({ { "prepay_id", prepayId } }));
        EXPECT_TRUE(weChatPay().waitForNotices(std::chrono::seconds(20))) << "the notices ended";
        return answer["return_code"];
    }

    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    std::unique_ptr<operatorstub::OperatorServices> services;
};

bool hasTickets(const std::string& tickets) { return tickets.find("ticketNo") != std::string::npos; }

TEST_F(BooksTest, AGroupBuyIsPaidOnlyByItsOwnTradeOfItsOwnDueOnce)
{
    struct Case {
        const char* why;
        std::vector<std::string> ledgerLines; // "%" stands for the order's number
        bool ticketsMade;
    } cases[] {
        { "a one-cent line buys nothing", { "alipay % 0.01" }, false },
        { "a line of another trade buys nothing", { "alipay X% 198.00" }, false },
        { "a line of more than the order owes buys nothing", { "alipay % 198.01" }, false },
        { "the payment of its own due pays it", { "alipay % 198.00" }, true },
        { "a one-cent line first, then the whole due: the second is a duplicate",
            { "alipay % 0.01", "alipay % 198.00" }, false },
    };
    for (auto& c : cases) {
        auto [orderId, number] = groupBuy();
        for (auto line : c.ledgerLines) {
            line.replace(line.find('%'), 1, number);
            walletPaid(line);
        }
        auto made = tickets(orderId);
        EXPECT_EQ(hasTickets(made), c.ticketsMade) << c.why << ": " << made;
        EXPECT_EQ(orders().order(orderId)->fields.at("ifPay"), c.ticketsMade ? "1" : "0") << c.why;
        EXPECT_EQ(paidBy(number), c.ticketsMade ? std::vector<std::string> { orderId } : std::vector<std::string> {})
            << c.why;
    }
}

TEST_F(BooksTest, ASecondPaymentOfAPaidTradeIsADuplicateOwedBackAndBuysNothing)
{
    auto [orderId, number] = groupBuy();
    walletPaid("alipay " + number + " 198.00");
    auto first = tickets(orderId);
    ASSERT_TRUE(hasTickets(first));
    walletPaid("alipay " + number + " 198.00");
    EXPECT_EQ(tickets(orderId), first) << "the same tickets, no second purchase";

    auto payments = orders().books().payments();
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].paidOrderIds, std::vector<std::string> { orderId });
    EXPECT_EQ(payments[0].owner, "1001");
    EXPECT_TRUE(payments[1].duplicate);
    EXPECT_TRUE(payments[1].paidOrderIds.empty());
    auto owed = orders().books().owedBack();
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0].tradeNo, number);
    EXPECT_EQ(owed[0].owner, "1001") << "owed back to the resident whose trade it is";
}

TEST_F(BooksTest, APaymentAlreadyUsedPaysNoLaterOrderUnderTheSameNumber)
{
    // The group-buy took the payment of its number; a bill record registered later under that number gets none.
    auto [orderId, number] = groupBuy();
    walletPaid("alipay " + number + " 198.00");
    ASSERT_TRUE(hasTickets(tickets(orderId)));
    EXPECT_EQ(billRecord("1001", "B1", number, "198.00"), "1");
    EXPECT_EQ(recordState(number), ChargeRecordService::kUnconfirmed);
    EXPECT_EQ(alipayNotice(number, "198.00"), "success");
    EXPECT_EQ(recordState(number), ChargeRecordService::kUnconfirmed) << "the payment was used";
    EXPECT_EQ(paidBy(number), std::vector<std::string> { orderId });
}

TEST_F(BooksTest, AnotherResidentsTradePaysNothing)
{
    auto [orderId, number] = groupBuy("1001");
    walletPaid("alipay " + number + " 198.00");
    // Resident 1100 registers a bill payment under 1001's group-buy number: refused, and nothing taken.
    EXPECT_EQ(billRecord("1100", "B2", number, "198.00"), "0");
    EXPECT_EQ(recordState(number), "none");
    EXPECT_TRUE(paidBy(number).empty());
    // 1100's own trade does not pay 1001's bill record either.
    walletPaid("alipay P1100 50.00");
    EXPECT_EQ(billRecord("1100", "B2", "P1100", "50.00"), "1");
    EXPECT_EQ(recordState("P1100"), ChargeRecordService::kConfirmed);
    EXPECT_EQ(billRecord("1001", "B1", "P1100", "50.00"), "0") << "a serial number used already";
    EXPECT_TRUE(hasTickets(tickets(orderId))) << "the owner's payment still pays the owner's order";
}

TEST_F(BooksTest, ANoticeIsBelievedOnlyAsFarAsTheLedgerShowsTheTrade)
{
    struct Case {
        const char* why;
        std::string trade;
        std::string status;
        std::string answer;
    } cases[] {
        { "a trade the wallet never paid", "NOPE", "TRADE_SUCCESS", "fail" },
        { "no trade", "", "TRADE_SUCCESS", "fail" },
        { "a trade not paid yet", "SV1", "WAIT_BUYER_PAY", "fail" },
        { "an order the wallet did not pay", "SV1", "TRADE_SUCCESS", "fail" },
    };
    for (auto& c : cases) {
        auto answer = post(std::string("/") + Books::kAlipayNotifyPath,
            { { "out_trade_no", c.trade }, { "trade_status", c.status }, { "total_fee", "80.00" } });
        EXPECT_EQ(answer, c.answer) << c.why;
    }
    EXPECT_EQ(orders().order("V1")->fields.at("ifPay"), "0");
    EXPECT_TRUE(orders().books().payments().empty());
    // A paid trade no road holds is taken (the wallet stops telling) and pays nothing.
    walletPaid("alipay LOOSE 1.00");
    EXPECT_EQ(alipayNotice("LOOSE", "1.00"), "success");
    EXPECT_TRUE(paidBy("LOOSE").empty());
}

TEST_F(BooksTest, TheWalletsNoticeDoesWhatEachRoadsAcknowledgementWould)
{
    auto [orderId, number] = groupBuy();
    EXPECT_EQ(billRecord("1001", "B1", "BILL1", "12.50"), "1");
    EXPECT_EQ(recordState("BILL1"), ChargeRecordService::kUnconfirmed) << "the wallet has not paid yet";
    for (auto& line : { "alipay " + number + " 198.00", std::string("alipay BILL1 12.50"),
             std::string("alipay SV1 80.00"), std::string("alipay S1 25.50") })
        walletPaid(line);
    for (auto& [trade, amount] : std::vector<std::pair<std::string, std::string>> {
             { number, "198.00" }, { "BILL1", "12.50" }, { "SV1", "80.00" }, { "S1", "25.50" } })
        EXPECT_EQ(alipayNotice(trade, amount), "success") << trade;

    // The group-buy has its tickets, the bill record is confirmed, the orders are paid.
    auto order = orders().order(orderId);
    ASSERT_TRUE(order);
    EXPECT_TRUE(hasTickets(order->fields.at("gbTickets")));
    EXPECT_EQ(recordState("BILL1"), ChargeRecordService::kConfirmed);
    EXPECT_EQ(orders().order("V1")->fields.at("ifPay"), "1");
    EXPECT_TRUE(services->module<operatorstub::HomeServicesService>().order("17")->paid);

    // The app's own reports, coming later, are answered as acknowledged with the first result.
    EXPECT_EQ(tickets(orderId), order->fields.at("gbTickets"));
    EXPECT_NE(post(kModule + "payOrder", { { "orderId", "V1" } }).find(">1<"), std::string::npos);
    for (int notice = 0; notice < operatorstub::HomeServicesService::kNoticesPerPayment; ++notice)
        EXPECT_NE(post(kModule + "payOrder", { { "orderId", "17" } }).find("<result>0</result>"), std::string::npos);
    // Told again, the notice changes nothing.
    EXPECT_EQ(alipayNotice(number, "198.00"), "success");
    EXPECT_EQ(orders().order(orderId)->fields.at("gbTickets"), order->fields.at("gbTickets"));
    for (auto& trade : { number, std::string("BILL1"), std::string("SV1"), std::string("S1") })
        EXPECT_EQ(paidBy(trade).size(), 1u) << trade;
}

TEST_F(BooksTest, ABillPaymentRegisteredAfterTheWalletPaidIsConfirmedAtOnce)
{
    walletPaid("alipay BILL2 12.50");
    EXPECT_EQ(billRecord("1001", "B1", "BILL2", "12.50"), "1");
    EXPECT_EQ(recordState("BILL2"), ChargeRecordService::kConfirmed);
    walletPaid("alipay BILL3 1.00");
    EXPECT_EQ(billRecord("1001", "B1", "BILL3", "12.50"), "1") << "kept, for the operator to look into";
    EXPECT_EQ(recordState("BILL3"), ChargeRecordService::kUnconfirmed) << "the wallet took another amount";
}

// The app sends the record it registered again once the wallet paid, with no notice from the wallet: the record is
// confirmed then from the books, kept once, and confirmed once; a record under that serial that differs is refused.
TEST_F(BooksTest, ABillRecordSentAgainAfterTheWalletPaidIsConfirmedFromTheBooksOnce)
{
    EXPECT_EQ(billRecord("1001", "B1", "BILL4", "12.50"), "1");
    EXPECT_EQ(billRecord("1001", "B1", "BILL4", "12.50"), "1") << "sent again before the wallet paid";
    EXPECT_EQ(recordState("BILL4"), ChargeRecordService::kUnconfirmed) << "the app's word alone confirms nothing";
    walletPaid("alipay BILL4 12.50");
    EXPECT_EQ(billRecord("1001", "B1", "BILL4", "12.50"), "1");
    EXPECT_EQ(recordState("BILL4"), ChargeRecordService::kConfirmed);
    EXPECT_EQ(billRecord("1001", "B1", "BILL4", "12.50"), "1");
    EXPECT_EQ(billRecord("1001", "B1", "BILL4", "12.51"), "0") << "another amount under the serial";
    EXPECT_EQ(billRecord("1100", "B2", "BILL4", "12.50"), "0") << "another resident under the serial";
    auto records = charges().payments();
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](auto& each) { return each.paySerNo == "BILL4"; }), 1);
    EXPECT_EQ(paidBy("BILL4"), std::vector<std::string> { "bill-BILL4" }) << "the payment is used once";
    EXPECT_TRUE(orders().books().owedBack().empty());
}

TEST_F(BooksTest, WeChatPaysNoticeOfAPaidPrepayIdDoesWhatEachRoadsAcknowledgementWould)
{
    auto [orderId, number] = groupBuy();
    EXPECT_EQ(billRecord("1001", "B1", "BILL1", "12.50"), "1");
    std::vector<std::pair<std::string, std::string>> trades { { number, "19800" }, { "BILL1", "1250" },
        { "SV1", "8000" }, { "S1", "2550" } };
    std::vector<std::string> prepayIds;
    for (auto& [trade, fee] : trades)
        prepayIds.push_back(unifiedOrder(trade, fee));

    // WeChat Pay tells only what the wallet paid.
    EXPECT_EQ(weChatPaid(prepayIds[0]), "FAIL") << "not in the ledger";
    EXPECT_EQ(weChatPaid("wx0000"), "FAIL") << "no such prepay id";
    EXPECT_TRUE(server.requestsTo(Books::kWeChatNotifyPath).empty());
    EXPECT_EQ(orders().order(orderId)->fields.at("ifPay"), "0");

    for (auto& prepayId : prepayIds) {
        walletPaid("wechat " + prepayId);
        EXPECT_EQ(weChatPaid(prepayId), "SUCCESS");
    }
    // Each notice was the platform's own, taken at once.
    auto notices = server.requestsTo(Books::kWeChatNotifyPath);
    ASSERT_EQ(notices.size(), trades.size());
    for (size_t i = 0; i < notices.size(); ++i) {
        auto notice = operatorstub::WeChatPayService::fieldsOf(notices[i].body).value_or(XmlFields {});
        EXPECT_EQ(notice["out_trade_no"], trades[i].first);
        EXPECT_EQ(notice["total_fee"], trades[i].second);
        EXPECT_EQ(notice["result_code"], "SUCCESS");
        EXPECT_FALSE(notice["transaction_id"].empty());
        EXPECT_EQ(notice["sign"], operatorstub::WeChatPayService::sign(notice, kWeChatKey));
    }

    // The group-buy has its tickets, the bill record is confirmed, the orders are paid, each by its payment.
    auto order = orders().order(orderId);
    ASSERT_TRUE(order);
    EXPECT_TRUE(hasTickets(order->fields.at("gbTickets")));
    EXPECT_EQ(recordState("BILL1"), ChargeRecordService::kConfirmed);
    EXPECT_EQ(orders().order("V1")->fields.at("ifPay"), "1");
    EXPECT_TRUE(services->module<operatorstub::HomeServicesService>().order("17")->paid);
    // The app's own report, coming later, gets the same tickets; a report told again sends a notice that
    // changes nothing.
    EXPECT_EQ(tickets(orderId), order->fields.at("gbTickets"));
    EXPECT_EQ(weChatPaid(prepayIds[0]), "SUCCESS");
    EXPECT_EQ(orders().order(orderId)->fields.at("gbTickets"), order->fields.at("gbTickets"));
    for (auto& [trade, fee] : trades)
        EXPECT_EQ(paidBy(trade).size(), 1u) << trade;
}

TEST_F(BooksTest, WeChatPayTellsANoticeAgainUntilTheMerchantTakesIt)
{
    weChatPay().setNoticeRetryWait(std::chrono::milliseconds(0));
    std::atomic<int> told { 0 };
    server.handle("merchant/busy", [&](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = ++told < 3 ? "<xml><return_code><![CDATA[FAIL]]></return_code></xml>"
                                : "<xml><return_code><![CDATA[SUCCESS]]></return_code></xml>";
        return reply;
    });
    auto prepayId = unifiedOrder("SV1", "8000", "merchant/busy");
    walletPaid("wechat " + prepayId);
    EXPECT_EQ(weChatPaid(prepayId), "SUCCESS");
    EXPECT_EQ(told.load(), 3) << "told until taken, then no more";
    EXPECT_EQ(weChatPay().pendingNotices(), 0);
}

// The merchant takes a WeChat notice only as far as its books show that payment: signed by WeChat Pay with the
// merchant's key, of a payment the platform made, whose prepay id the ledger shows, of its trade and fee.
TEST_F(BooksTest, AForgedWeChatNoticeChangesNothingAndSaysSo)
{
    // The platform's notices go to a place that keeps them; the test then brings them to the books.
    server.handle("merchant/keep", [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = "<xml><return_code><![CDATA[SUCCESS]]></return_code></xml>";
        return reply;
    });
    auto platformNotice = [&](const std::string& trade, const std::string& fee) {
        auto prepayId = unifiedOrder(trade, fee, "merchant/keep");
        walletPaid("wechat " + prepayId);
        EXPECT_EQ(weChatPaid(prepayId), "SUCCESS");
        auto kept = server.lastRequestTo("merchant/keep");
        return kept ? operatorstub::WeChatPayService::fieldsOf(kept->body).value_or(XmlFields {}) : XmlFields {};
    };
    auto tell
        = [&](const XmlFields& notice) { return postXml("/" + std::string(Books::kWeChatNotifyPath), xmlOf(notice)); };
    auto [orderId, number] = groupBuy();
    auto genuine = platformNotice(number, "19800");
    ASSERT_FALSE(genuine.empty());

    struct Case {
        const char* why;
        std::function<void(XmlFields&)> forge;
        bool resign;
        std::string message;
    } cases[] {
        { "unsigned", [](XmlFields& n) { n.erase("sign"); }, false, "签名错误" },
        { "signed with another key", [](XmlFields& n) { n["sign"] = operatorstub::WeChatPayService::sign(n, "x"); },
            false, "签名错误" },
        { "its amount changed after signing", [](XmlFields& n) { n["total_fee"] = "1"; }, false, "签名错误" },
        { "a payment WeChat never made", [](XmlFields& n) { n["transaction_id"] = "4200000000000000000000000000"; },
            true, "未知的交易" },
        { "another trade", [](XmlFields& n) { n["out_trade_no"] = "SV1"; }, true, "未知的交易" },
        { "an amount differing from the ledger", [](XmlFields& n) { n["total_fee"] = "1"; }, true, "金额不符" },
        { "not a success", [](XmlFields& n) { n["result_code"] = "FAIL"; }, true, "交易未成功" },
        { "not XML", [](XmlFields& n) { n.clear(); }, false, "XML格式错误" },
    };
    for (auto& c : cases) {
        auto notice = genuine;
        c.forge(notice);
        if (c.resign)
            notice["sign"] = operatorstub::WeChatPayService::sign(notice, kWeChatKey);
        auto answer = notice.empty() ? postXml("/" + std::string(Books::kWeChatNotifyPath), "not xml") : tell(notice);
        EXPECT_EQ(answer["return_code"], "FAIL") << c.why;
        EXPECT_EQ(answer["return_msg"], c.message) << c.why;
    }
    // The genuine notice in a document that declares a document type (which could define entities) is not read.
    auto declared
        = postXml("/" + std::string(Books::kWeChatNotifyPath), "<!DOCTYPE xml [<!ENTITY e \"e\">]>" + xmlOf(genuine));
    EXPECT_EQ(declared["return_msg"], "XML格式错误");
    EXPECT_EQ(orders().order(orderId)->fields.at("ifPay"), "0");
    EXPECT_TRUE(paidBy(number).empty());

    // The genuine notice pays the order; told again it is taken and pays nothing more.
    auto answer = tell(genuine);
    EXPECT_EQ(answer["return_code"], "SUCCESS");
    EXPECT_EQ(answer["return_msg"], "OK");
    auto made = orders().order(orderId)->fields.at("gbTickets");
    EXPECT_TRUE(hasTickets(made));
    answer = tell(genuine);
    EXPECT_EQ(answer["return_code"], "SUCCESS") << "the platform may tell again";
    EXPECT_EQ(answer["return_msg"], "该交易已处理");
    EXPECT_EQ(orders().order(orderId)->fields.at("gbTickets"), made);
    EXPECT_EQ(paidBy(number), std::vector<std::string> { orderId });

    // A WeChat payment of a trade Alipay paid first is a duplicate: its notice buys nothing and says so.
    auto [secondId, secondNumber] = groupBuy();
    walletPaid("alipay " + secondNumber + " 198.00");
    auto first = tickets(secondId);
    ASSERT_TRUE(hasTickets(first));
    answer = tell(platformNotice(secondNumber, "19800"));
    EXPECT_EQ(answer["return_code"], "SUCCESS");
    EXPECT_EQ(answer["return_msg"], "重复支付，不付订单，款项应退回");
    EXPECT_EQ(orders().order(secondId)->fields.at("gbTickets"), first);
    EXPECT_EQ(paidBy(secondNumber), std::vector<std::string> { secondId });
    auto owed = orders().books().owedBack();
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0].platform, "wechat");
    EXPECT_EQ(owed[0].tradeNo, secondNumber);
}

// The books alone, over a real ledger file that starts with the lines given.
class BooksUnitTest : public testing::Test {
protected:
    void startLedger(const std::string& lines)
    {
        std::ofstream(ledger) << lines;
        books.setWalletLedger(ledger);
    }

    testsupport::TestHome home;
    operatorstub::WeChatPayService weChatPay { home.path() };
    Books books { weChatPay };
    std::filesystem::path ledger { home.path() / "wallet.ledger" };
};

TEST_F(BooksUnitTest, APaymentAlreadyUsedDoesNotPayALaterOrderUnderTheSameNumber)
{
    startLedger("alipay T1 10.00\n");
    ASSERT_TRUE(books.claim("T1", "1001"));
    EXPECT_FALSE(books.claim("T1", "1100")) << "a trade is its first resident's";
    EXPECT_FALSE(books.settle("T1", "1100", 1000, { "B" })) << "another resident's trade";
    EXPECT_TRUE(books.settle("T1", "1001", 1000, { "A" }));
    EXPECT_FALSE(books.settle("T1", "1001", 1000, { "C" })) << "the payment was used";
    EXPECT_EQ(books.tradeThatPaid("A"), "T1");
    EXPECT_FALSE(books.tradeThatPaid("C"));
}

// Money given back is given back for good: a later order under the same number, even of the same amount, is not
// paid by it, and the payment stays owed back (and refunded once) though its trade has an open order again.
TEST_F(BooksUnitTest, APaymentGivenBackPaysNoLaterOrderAndStaysOwedBack)
{
    startLedger("alipay T2 10.00 payer=1001\n");
    bool open = false; // the trade's first order was closed before the payment came
    books.onOpen([&open](const std::string& trade) { return trade == "T2" && open; });
    ASSERT_TRUE(books.claim("T2", "1001"));
    auto owed = books.owedBack("T2");
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_TRUE(owed[0].refunded);

    open = true; // a new order of 10.00 under the same number
    EXPECT_FALSE(books.settle("T2", "1001", 1000, { "N" })) << "the money went back";
    owed = books.owedBack("T2");
    ASSERT_EQ(owed.size(), 1u) << "still owed back, as it was refunded";
    EXPECT_TRUE(owed[0].refunded);
    size_t refunds = 0;
    std::ifstream in(ledger);
    for (std::string line; std::getline(in, line);)
        refunds += line.starts_with("refund ");
    EXPECT_EQ(refunds, 1u);
}

// The number of a home-service web order is its member's trade from when the shop took it: another resident can
// register no payment under it, before the member paid it or after a payment that paid nothing, and the member's
// payment of it still pays the order.
TEST_F(BooksTest, AHomeServiceOrdersNumberIsItsMembersTrade)
{
    EXPECT_EQ(billRecord("1100", "B2", "S1", "25.50"), "0") << "unpaid";
    walletPaid("alipay S1 25.49");
    EXPECT_EQ(
        post(kModule + "payOrder", { { "orderId", "17" } }), post(kModule + "payOrder", { { "orderId", "NONE" } }))
        << "a cent short pays nothing";
    EXPECT_EQ(billRecord("1100", "B2", "S1", "25.49"), "0") << "after a payment that paid nothing";
    EXPECT_EQ(charges().payments().size(), 0u);

    auto& homeServices = services->module<operatorstub::HomeServicesService>();
    homeServices.addOrder({ "19", "S19", "60.00", "1001", "63" });
    EXPECT_EQ(billRecord("1100", "B2", "S19", "60.00"), "0") << "an order the shop took later";
    walletPaid("alipay S19 60.00");
    EXPECT_NE(post(kModule + "payOrder", { { "orderId", "19" } }).find("<result>0</result>"), std::string::npos);
    EXPECT_TRUE(homeServices.order("19")->paid);
}

}

namespace {

// Every payment that pays nothing is owed back to the resident whose trade it is, however it came to pay nothing;
// a payment still waiting for its order's acknowledgement is not, and a paid trade that nobody claimed is nobody's.
TEST_F(BooksTest, EveryPaymentThatPaysNothingIsOwedBackAndOneWaitingForItsOrderIsNot)
{
    struct Case {
        const char* why;
        std::vector<std::string> amounts; // the wallet's lines of the trade, in order
        bool acknowledged; // the app reported the payment
        std::vector<int64_t> owed; // the cents owed back
    };
    const Case cases[] {
        { "a payment waiting for the app's report", { "198.00" }, false, {} },
        { "a payment that paid", { "198.00" }, true, {} },
        { "a payment of another amount", { "0.01" }, true, { 1 } },
        { "a second payment of a paid trade", { "198.00", "198.00" }, true, { 19800 } },
        { "a payment of another amount, then the due", { "0.01", "198.00" }, true, { 1, 19800 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto [orderId, number] = groupBuy();
        for (auto& amount : c.amounts)
            walletPaid("alipay " + number + " " + amount);
        if (c.acknowledged)
            tickets(orderId);
        std::vector<int64_t> owed;
        for (auto& payment : orders().books().owedBack(number)) {
            EXPECT_EQ(payment.owner, "1001");
            owed.push_back(payment.cents.value_or(-1));
        }
        EXPECT_EQ(owed, c.owed);
    }

    // A bill payment of another amount than its record is owed back, and listed with the house's records.
    EXPECT_EQ(billRecord("1001", "B1", "BILL9", "12.50"), "1");
    walletPaid("alipay BILL9 1.00");
    EXPECT_EQ(billRecord("1001", "B1", "BILL9", "12.50"), "1");
    EXPECT_EQ(recordState("BILL9"), ChargeRecordService::kUnconfirmed);
    ASSERT_EQ(orders().books().owedBack("BILL9").size(), 1u);
    auto records = RequestRoad::getArrayFromXML(
        client->Get("/" + std::string(ChargeRecordService::kPaymentRecordListPath) + "?buildingId=B1&phone=13800138000")
            ->body,
        "paymentRecord");
    auto refunded = std::find_if(
        records.begin(), records.end(), [](auto& record) { return record["state"] == ChargeRecordService::kRefunded; });
    ASSERT_NE(refunded, records.end());
    EXPECT_EQ((*refunded)["payMentAmount"], "1.00");
    EXPECT_EQ((*refunded)["paymentType"], "线上缴费（已原路退回）");

    walletPaid("alipay LOOSE 1.00");
    EXPECT_TRUE(orders().books().owedBack("LOOSE").empty()) << "nobody claimed the trade";
}

}

namespace {

std::vector<std::string> linesOf(const std::filesystem::path& file, const std::string& start)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(start))
            lines.push_back(line);
    }
    return lines;
}

// The wallet names who paid: a payment of another resident's trade pays nothing of it, is owed back to its payer
// (not to the trade's resident) and does not stand in the way of that resident's own payment; what is owed back
// leaves by the refund road once, however often the books are asked, and across a restart.
TEST_F(BooksTest, APaymentOfAnotherResidentsTradeIsOwedBackToItsPayerAndRefundedOnce)
{
    auto [orderId, number] = groupBuy("1001");
    walletPaid("alipay " + number + " 198.00 payer=1100");
    EXPECT_FALSE(hasTickets(tickets(orderId))) << "1100's money pays nothing of 1001's order";
    auto owed = orders().books().owedBack(number);
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0].owner, "1100") << "owed back to its payer";
    EXPECT_TRUE(owed[0].refunded);

    walletPaid("alipay " + number + " 198.00 payer=1001");
    EXPECT_TRUE(hasTickets(tickets(orderId))) << "the resident's own payment is no duplicate of another's";
    EXPECT_EQ(paidBy(number), std::vector<std::string> { orderId });

    // A second payment of the paid trade by its own resident: owed back, to them.
    walletPaid("alipay " + number + " 198.00 payer=1001");
    for (int i = 0; i < 3; ++i)
        orders().books().owedBack();
    EXPECT_EQ(linesOf(ledger, "refund "),
        (std::vector<std::string> {
            "refund alipay " + number + " line=1 payer=1100", "refund alipay " + number + " line=4 payer=1001" }));

    // The books of a restarted operator read the refunds back and give nothing back again (its road, not yet
    // told, holds the trade open for the payment that paid).
    Books again(weChatPay());
    again.setWalletLedger(ledger);
    again.onOpen([trade = number](const std::string& each) { return each == trade; });
    ASSERT_TRUE(again.claim(number, "1001"));
    auto owedAgain = again.owedBack();
    ASSERT_EQ(owedAgain.size(), 2u);
    EXPECT_TRUE(owedAgain[0].refunded && owedAgain[1].refunded);
    EXPECT_EQ(linesOf(ledger, "refund ").size(), 2u) << "refunded once";

    // 1100's payment of 1001's open service order, told by the wallet's notice: the order stays unpaid and shows
    // no refund of money that was never its resident's.
    walletPaid("alipay SV1 80.00 payer=1100");
    EXPECT_EQ(alipayNotice("SV1", "80.00"), "success");
    ASSERT_EQ(orders().books().owedBack("SV1").size(), 1u);
    EXPECT_EQ(orders().books().owedBack("SV1")[0].owner, "1100");
    auto list = RequestRoad::getArrayFromXML(client
                                                 ->Get("/" + std::string(OrderService::kServiceListPath)
                                                     + "?userId=1001&moduleType=6&orderStatu=0&pageNum=1&perSize=10")
                                                 ->body,
        "crmOrder");
    auto v1 = std::find_if(list.begin(), list.end(), [](auto& order) { return order["orderId"] == "V1"; });
    ASSERT_NE(v1, list.end());
    EXPECT_EQ((*v1)["ifPay"], "0");
    EXPECT_NE((*v1)["asState"], OrderService::kRefundedAsState) << "1001 was refunded nothing";
    auto track = client->Get("/" + std::string(OrderService::kTrackPath) + "?orderId=V1")->body;
    EXPECT_EQ(track.find("已原路退回"), std::string::npos) << track;
}

}

// The phone is gone right after its wallet paid: nothing but the ledger line is left, and the platforms' own
// notices settle each payment on its road, a main order number's sub-orders among them.
TEST_F(BooksTest, ThePlatformsTellTheOperatorOfEveryLedgerPaymentWithoutThePhone)
{
    auto [alipayOrderId, alipayNumber] = groupBuy();
    auto [weChatOrderId, weChatNumber] = groupBuy();
    auto alipayBought = alipayOrderId, weChatBought = weChatOrderId;
    EXPECT_EQ(billRecord("1001", "B1", "BILL1", "100.05"), "1");
    for (auto& [orderId, number, money] : { std::tuple { "G1", "N1", "30.00" }, std::tuple { "G2", "N2", "49.80" } }) {
        OrderService::Order order;
        order.owner = "1001";
        order.mainOrderNum = "M1";
        order.fields = { { "orderId", orderId }, { "orderNum", number }, { "state", "待付款" }, { "stateId", "1" },
            { "payment", "0" }, { "ifPay", "0" }, { "money", money }, { "userId", "1001" } };
        orders().addOrder(order);
    }
    auto prepayId = unifiedOrder(weChatNumber, "19800");
    struct Case {
        std::string line;
        std::function<bool()> settled;
    } cases[] {
        { "alipay " + alipayNumber + " 198.00 payer=1001",
            [&] { return hasTickets(orders().order(alipayBought)->fields.at("gbTickets")); } },
        { "wechat " + prepayId + " payer=1001",
            [&] { return hasTickets(orders().order(weChatBought)->fields.at("gbTickets")); } },
        { "alipay BILL1 100.05 payer=1001", [&] { return recordState("BILL1") == ChargeRecordService::kConfirmed; } },
        { "alipay SV1 80.00 payer=1001", [&] { return orders().order("V1")->fields.at("ifPay") == "1"; } },
        { "alipay S1 25.50 payer=1001",
            [&] { return services->module<operatorstub::HomeServicesService>().order("17")->paid; } },
        { "alipay M1 79.80 payer=1001",
            [&] {
                return orders().order("G1")->fields.at("ifPay") == "1"
                    && orders().order("G2")->fields.at("ifPay") == "1";
            } },
    };
    for (auto& c : cases)
        walletPaid(c.line);

    platforms().setNoticeRetryWait(std::chrono::milliseconds(1));
    EXPECT_EQ(platforms().tell(), static_cast<int>(std::size(cases)));
    ASSERT_TRUE(platforms().waitForNotices(std::chrono::seconds(20)));
    ASSERT_TRUE(weChatPay().waitForNotices(std::chrono::seconds(20)));
    for (auto& c : cases)
        EXPECT_TRUE(c.settled()) << c.line;
    EXPECT_EQ(platforms().taken(), (std::set<size_t> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(server.requestsTo(Books::kAlipayNotifyPath).size(), 5u);
    EXPECT_EQ(server.requestsTo(Books::kWeChatNotifyPath).size(), 1u) << "WeChat Pay told the unified order's address";
    EXPECT_EQ(platforms().tell(), 0) << "a notice taken is told no more";
    for (auto& trade :
        { alipayNumber, weChatNumber, std::string("BILL1"), std::string("SV1"), std::string("S1"), std::string("M1") })
        EXPECT_EQ(paidBy(trade).size(), trade == "M1" ? 2u : 1u) << trade;
    EXPECT_TRUE(orders().books().owedBack().empty());

    // A payment no road can apply is told and taken all the same, and owed back.
    walletPaid("alipay NOSUCH 5.00 payer=1001");
    EXPECT_EQ(platforms().tell(), 1);
    ASSERT_TRUE(platforms().waitForNotices(std::chrono::seconds(20)));
    auto owed = orders().books().owedBack();
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0].tradeNo, "NOSUCH");
    EXPECT_TRUE(owed[0].refunded);
}

TEST_F(BooksTest, ThePlatformsTellAPaymentAgainUntilTheOperatorTakesIt)
{
    // The operator's notice address answers "fail" twice (it is busy), then as the books answer.
    std::atomic<int> told { 0 };
    server.handle(Books::kAlipayNotifyPath, [&](const operatorstub::RecordedRequest& request) {
        if (++told <= 2) {
            operatorstub::Reply reply;
            reply.body = "fail";
            return reply;
        }
        return orders().books().alipayNotice(request);
    });
    walletPaid("alipay SV1 80.00 payer=1001");
    platforms().setNoticeRetryWait(std::chrono::milliseconds(0));
    EXPECT_EQ(platforms().tell(), 1);
    EXPECT_EQ(platforms().tell(), 0) << "one notice of a payment on its way at a time";
    ASSERT_TRUE(platforms().waitForNotices(std::chrono::seconds(20)));
    EXPECT_EQ(told.load(), 3) << "told until taken, then no more";
    EXPECT_EQ(orders().order("V1")->fields.at("ifPay"), "1");
    EXPECT_EQ(platforms().taken(), std::set<size_t> { 1 });
}

// One trade has one payment in flight: asked again while its prepay id is valid and unpaid, the unified order
// answers the same prepay id, so that two phones paying one trade pay one prepay id, which the wallet pays once.
TEST_F(BooksTest, ATradeAskedForAgainGetsTheSamePrepayIdUntilItIsPaid)
{
    auto order = [&](const std::string& trade, const std::string& fee) {
        XmlFields fields { { "appid", "wxapp" }, { "mch_id", "1900000109" }, { "nonce_str", "n" + fee },
            { "trade_type", "APP" }, { "body", "阳光物业" }, { "out_trade_no", trade }, { "total_fee", fee },
            { "notify_url", server.baseURL() + Books::kWeChatNotifyPath }, { "spbill_create_ip", "127.0.0.1" } };
        fields["sign"] = operatorstub::WeChatPayService::sign(fields, kWeChatKey);
        return postXml("/pay/unifiedorder", xmlOf(fields));
    };
    auto first = order("SV1", "8000");
    ASSERT_EQ(first["result_code"], "SUCCESS");
    auto again = order("SV1", "8000");
    EXPECT_EQ(again["result_code"], "SUCCESS");
    EXPECT_EQ(again["prepay_id"], first["prepay_id"]) << "the same trade, the same prepay id";
    EXPECT_EQ(again["sign"], operatorstub::WeChatPayService::sign(again, kWeChatKey));
    auto other = order("SV1", "8001");
    EXPECT_EQ(other["result_code"], "FAIL") << "another amount under the trade is refused";
    EXPECT_TRUE(other["prepay_id"].empty());
    EXPECT_NE(order("S1", "2550")["prepay_id"], first["prepay_id"]) << "another trade, another prepay id";
    EXPECT_EQ(weChatPay().orders().size(), 2u);

    walletPaid("wechat " + first["prepay_id"] + " payer=1001");
    auto paid = order("SV1", "8000");
    EXPECT_EQ(paid["result_code"], "FAIL");
    EXPECT_EQ(paid["err_code"], "ORDERPAID");
}

namespace {

// Two homes of one resident pay one goods order of 12.50: the first home's wallet paid and the home died before
// it told anyone; the operator had not heard of it when the second home asked WeChat Pay (or Alipay) and paid too.
// Once the platforms tell the operator of both payments, the order is paid once and the second payment is given
// back then, its refund line in the ledger, before any page asks; the order's tracking says so.
TEST_F(BooksTest, ASecondPaymentOfAPaidTradeIsGivenBackWhenThePlatformsTellIt)
{
    struct Case {
        const char* orderId;
        const char* number;
        std::vector<std::string> platforms; // of the first payment, then the second
    };
    const Case cases[] {
        { "G21", "N21", { "alipay", "wechat" } },
        { "G22", "N22", { "wechat", "alipay" } },
    };
    platforms().setNoticeRetryWait(std::chrono::milliseconds(1));
    for (auto& c : cases) {
        SCOPED_TRACE(c.number);
        OrderService::Order order;
        order.owner = "1001";
        order.fields = { { "orderId", c.orderId }, { "orderNum", c.number }, { "state", "待付款" }, { "stateId", "1" },
            { "payment", "0" }, { "ifPay", "0" }, { "money", "12.50" }, { "userId", "1001" } };
        orders().addOrder(order);
        auto before = linesOf(ledger, "").size();
        std::vector<std::string> lines;
        for (auto& platform : c.platforms) {
            auto reference = platform == "alipay" ? std::string(c.number) + " 12.50" : unifiedOrder(c.number, "1250");
            walletPaid(platform + " " + reference + " payer=1001");
            lines.push_back(platform + " " + reference.substr(0, reference.find(' ')));
        }
        auto asked = server.requests().size();

        EXPECT_EQ(platforms().tell(), 2);
        ASSERT_TRUE(platforms().waitForNotices(std::chrono::seconds(20)));
        ASSERT_TRUE(weChatPay().waitForNotices(std::chrono::seconds(20)));
        EXPECT_EQ(orders().order(c.orderId)->fields.at("ifPay"), "1") << "paid once";
        EXPECT_EQ(paidBy(c.number), std::vector<std::string> { c.orderId });
        EXPECT_EQ(linesOf(ledger, "refund " + c.platforms[1]),
            std::vector<std::string> { "refund " + lines[1] + " line=" + std::to_string(before + 2) + " payer=1001" })
            << "given back as the operator heard of it";
        auto requests = server.requests();
        for (auto request = requests.begin() + static_cast<long>(asked); request != requests.end(); ++request)
            EXPECT_EQ(request->path.find("getOrder"), std::string::npos) << "no page asked: " << request->path;

        auto track = client->Get("/" + std::string(OrderService::kTrackPath) + "?orderId=" + c.orderId)->body;
        EXPECT_NE(track.find("¥12.50，没有用于任何订单，已原路退回"), std::string::npos) << track;
        EXPECT_EQ(linesOf(ledger, "refund ").size(), static_cast<size_t>(&c - cases) + 1) << "refunded once";
    }
}

}

namespace {

// One group-buy of 198.00 paid twice by its resident, in two homes, each payment with either wallet; the test
// brings each payment's notice to the books itself, one at a time, and reads their answer. WeChat Pay's notice goes
// where the unified order named, which keeps it for the test.
class BooksSecondPaymentTest : public BooksTest {
protected:
    struct Paid {
        std::string platform;
        std::string reference; // the trade number or the prepay id
        size_t line { 0 }; // its line in the ledger
        XmlFields weChatNotice; // WeChat Pay's notice of it
    };

    void SetUp() override
    {
        BooksTest::SetUp();
        server.handle("merchant/keep", [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.body = "<xml><return_code><![CDATA[SUCCESS]]></return_code></xml>";
            return reply;
        });
    }

    // The wallet of one home pays the group-buy's number.
    Paid pay(const std::string& number, const std::string& platform)
    {
        Paid paid { platform, number };
        if (platform == "wechat")
            paid.reference = unifiedOrder(number, "19800", "merchant/keep");
        walletPaid(platform + " " + paid.reference + (platform == "alipay" ? " 198.00" : "") + " payer=1001");
        paid.line = linesOf(ledger, "").size();
        if (platform == "wechat") {
            EXPECT_EQ(weChatPaid(paid.reference), "SUCCESS");
            auto kept = server.lastRequestTo("merchant/keep");
            paid.weChatNotice
                = kept ? operatorstub::WeChatPayService::fieldsOf(kept->body).value_or(XmlFields {}) : XmlFields {};
        }
        return paid;
    }

    // The platform's notice of the payment, told the books; whether they took it.
    bool tell(const std::string& number, const Paid& paid)
    {
        if (paid.platform == "alipay")
            return alipayNotice(number, "198.00") == "success";
        auto answer = postXml("/" + std::string(Books::kWeChatNotifyPath), xmlOf(paid.weChatNotice));
        EXPECT_EQ(answer["return_code"] == "SUCCESS", answer["return_msg"] != "退款未能记入，请稍后再通知");
        return answer["return_code"] == "SUCCESS";
    }

    static std::string refundOf(const Paid& paid)
    {
        return "refund " + paid.platform + " " + paid.reference + " line=" + std::to_string(paid.line) + " payer=1001";
    }

    std::vector<std::string> refunds() { return linesOf(ledger, "refund "); }
};

// The first payment's notice paid the order; the second payment came after it, and its own notice is the only word
// the operator hears of it: the books give it back as they take that notice, with no page asking.
TEST_F(BooksSecondPaymentTest, ASecondPaymentIsGivenBackAsItsOwnNoticeIsTaken)
{
    for (auto& platforms : { std::pair { "alipay", "wechat" }, std::pair { "wechat", "alipay" } }) {
        SCOPED_TRACE(std::string(platforms.first) + " then " + platforms.second);
        auto [orderId, number] = groupBuy();
        auto first = pay(number, platforms.first);
        ASSERT_TRUE(tell(number, first));
        ASSERT_EQ(paidBy(number), std::vector<std::string> { orderId });
        auto before = refunds();

        auto second = pay(number, platforms.second);
        auto asked = server.requests().size();
        EXPECT_TRUE(tell(number, second));
        auto after = refunds();
        EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<long>(before.size()), after.end()),
            std::vector<std::string> { refundOf(second) });
        EXPECT_EQ(server.requests().size(), asked + 1) << "the notice alone";
        EXPECT_EQ(paidBy(number), std::vector<std::string> { orderId });
    }
}

// The wallet's ledger on a small disk of its own, which the test fills and frees.
class BooksFullLedgerTest : public BooksSecondPaymentTest {
protected:
    void SetUp() override
    {
        std::string why;
        disk = testsupport::SmallDisk::mount(home.path() / "ledger-disk", 64 * 1024, why);
        if (!disk)
            GTEST_SKIP() << why;
        ledger = disk->folder() / "wallet.ledger";
        BooksSecondPaymentTest::SetUp();
    }

    // Fills the disk, the ledger's last page first.
    void fill() { disk->fillAfter(ledger); }

    std::unique_ptr<testsupport::SmallDisk> disk;
};

// Two homes of one resident paid one group-buy, one with each wallet, and the ledger had room for both payments but
// not for the refund of the second. Neither notice is taken while the refund is not written, so the platforms tell
// them again; once there is room the refund is written with no page asking, by a notice told again or by the
// operator trying again by itself, once whichever comes first and however they race.
TEST_F(BooksFullLedgerTest, ARefundTheLedgerHadNoRoomForIsWrittenOnceWhenRoomComesBack)
{
    auto& books = orders().books();
    size_t refundsBefore { 0 };
    struct Road {
        const char* name;
        std::function<void(const std::string& number, const Paid& first, const Paid& second)> giveBack;
    };
    const Road roads[] {
        { "the first payment's notice told again",
            [&](auto& number, auto& first, auto&) { EXPECT_TRUE(tell(number, first)); } },
        { "the second payment's notice told again",
            [&](auto& number, auto&, auto& second) { EXPECT_TRUE(tell(number, second)); } },
        { "the operator trying again by itself",
            [&](auto&, auto&, auto&) { EXPECT_EQ(books.giveBackUnwritten(), 0u); } },
        { "a notice, the operator and a page at once",
            [&](auto& number, auto&, auto& second) {
                auto notice = std::async(std::launch::async, [&] { return tell(number, second); });
                auto itself = std::async(std::launch::async, [&] { return books.giveBackUnwritten(); });
                auto page = std::async(std::launch::async, [&] { return books.owedBack(number); });
                EXPECT_TRUE(notice.get());
                itself.get();
                page.get();
            } },
        { "the operator's own round, with nobody asking",
            [&](auto&, auto&, auto&) {
                books.keepGivingBack(std::chrono::milliseconds(1));
                for (int wait = 0; wait < 10000 && refunds().size() == refundsBefore; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } },
    };
    for (auto& road : roads) {
        for (auto& platforms : { std::pair { "alipay", "wechat" }, std::pair { "wechat", "alipay" } }) {
            SCOPED_TRACE(std::string(road.name) + ", " + platforms.first + " then " + platforms.second);
            auto [orderId, number] = groupBuy();
            auto first = pay(number, platforms.first);
            auto second = pay(number, platforms.second);
            refundsBefore = refunds().size();
            fill();

            EXPECT_FALSE(tell(number, first)) << "paid the order, but its trade's refund is not written";
            EXPECT_FALSE(tell(number, second));
            EXPECT_EQ(paidBy(number), std::vector<std::string> { orderId });
            EXPECT_EQ(orders().order(orderId)->fields.at("ifPay"), "1");
            EXPECT_EQ(books.giveBackUnwritten(), 1u);
            EXPECT_EQ(refunds().size(), refundsBefore);

            disk->free();
            auto asked = server.requests().size();
            road.giveBack(number, first, second);
            auto after = refunds();
            EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<long>(refundsBefore), after.end()),
                std::vector<std::string> { refundOf(second) });
            auto requests = server.requests();
            for (auto request = requests.begin() + static_cast<long>(asked); request != requests.end(); ++request)
                EXPECT_EQ(request->path.find("kvtapp/rest/"), std::string::npos) << "no page asked: " << request->path;

            // Both notices are taken now, and nothing is given back twice.
            EXPECT_TRUE(tell(number, first));
            EXPECT_TRUE(tell(number, second));
            EXPECT_EQ(books.giveBackUnwritten(), 0u);
            EXPECT_EQ(refunds().size(), refundsBefore + 1);
            EXPECT_EQ(paidBy(number), std::vector<std::string> { orderId });
        }
    }
}

// While the ledger has no room for a refund, the order's track says the payment is on its way back, never that it
// went back; once the refund is written it says so.
TEST_F(BooksFullLedgerTest, TheTrackSaysARefundWentBackOnlyOnceItIsWritten)
{
    auto [orderId, number] = groupBuy();
    auto first = pay(number, "alipay");
    auto second = pay(number, "wechat");
    fill();
    EXPECT_FALSE(tell(number, first));
    EXPECT_FALSE(tell(number, second));
    auto track = [&, id = orderId] {
        return client->Get("/" + std::string(OrderService::kTrackPath) + "?orderId=" + id)->body;
    };
    auto waiting = track();
    EXPECT_NE(waiting.find("没有用于任何订单，正在原路退回"), std::string::npos) << waiting;
    EXPECT_EQ(waiting.find("已原路退回"), std::string::npos) << waiting;

    disk->free();
    EXPECT_EQ(orders().books().giveBackUnwritten(), 0u);
    auto written = track();
    EXPECT_NE(written.find("没有用于任何订单，已原路退回"), std::string::npos) << written;
    EXPECT_EQ(written.find("正在原路退回"), std::string::npos) << written;
}

}

namespace {

// While a page looks for what is owed back (it found the wallet's payment of an open order unused and has not yet
// asked the roads whether they hold its trade open), a road settles that payment: the app's own report, the service
// order's web page or the wallet's notice. The payment paid the order, so it is owed nothing: the page says no money
// went back, the ledger holds no refund of it, and the road that settled it says the order is paid.
TEST_F(BooksTest, APaymentSettledWhileAPageLooksForMoneyOwedBackIsNeverAlsoGivenBack)
{
    enum class Kind { Goods, Service, WebOrder };
    struct Case {
        const char* road;
        const char* orderId; // as the books name what the payment paid
        const char* number;
        const char* amount;
        Kind kind;
        std::string page; // the page that looks for what is owed back
        std::function<std::string()> settle; // the road's answer
        std::string answered;
    };
    const auto payOrder = [this](const std::string& orderId) {
        return post(kModule + "payOrder", { { "orderId", orderId } });
    };
    const auto track = [](const std::string& orderId) {
        return "/" + std::string(OrderService::kTrackPath) + "?orderId=" + orderId;
    };
    const std::string servicePage
        = "/" + std::string(operatorstub::HomeServicesService::kOrderPagePath) + "?memberId=1001";
    const Case cases[] {
        { "the app pays a goods order", "G31", "N31", "12.50", Kind::Goods, track("G31"),
            [&] {
                return post("/" + std::string(OrderService::kPayByNumberPath), { { "orderNo", "N31" } });
            },
            "<result>1</result>" },
        { "the app pays a service order", "V32", "SV32", "80.00", Kind::Service, track("V32"),
            [&] { return payOrder("V32"); }, "<string>1</string>" },
        { "the service orders' web page pays one", "V33", "SV33", "80.00", Kind::Service, servicePage,
            [&] { return payOrder(OrderService::pageId("V33")); }, "<result>0</result>" },
        { "the web page pays a home-service web order", "web-17", "S1", "25.50", Kind::WebOrder, servicePage,
            [&] { return payOrder("17"); }, "<result>0</result>" },
        { "the wallet's notice pays a goods order", "G34", "N34", "12.50", Kind::Goods, track("G34"),
            [&] { return alipayNotice("N34", "12.50"); }, "success" },
    };
    auto& books = orders().books();
    for (auto& c : cases) {
        SCOPED_TRACE(c.road);
        if (c.kind != Kind::WebOrder) {
            OrderService::Order order;
            order.owner = "1001";
            order.service = c.kind == Kind::Service;
            order.fields = { { "orderId", c.orderId }, { "orderNum", c.number }, { "state", "待付款" },
                { "stateId", "1" }, { "payment", "0" }, { "ifPay", "0" }, { "money", c.amount }, { "userId", "1001" } };
            orders().addOrder(order);
        }
        walletPaid("alipay " + std::string(c.number) + " " + c.amount + " payer=1001");
        auto refunds = linesOf(ledger, "refund ").size();

        testsupport::RoadsMeet meet(books.stepPoints(), Books::kFoundUnused);
        std::string shown;
        std::thread page([&] {
            auto reply = makeClient()->Get(c.page);
            shown = reply ? reply->body : std::string();
        });
        EXPECT_TRUE(meet.firstInside());
        auto answer = c.settle();
        meet.secondDone();
        page.join();

        EXPECT_EQ(meet.key(), c.number);
        EXPECT_NE(answer.find(c.answered), std::string::npos) << answer;
        EXPECT_EQ(paidBy(c.number), std::vector<std::string> { c.orderId });
        EXPECT_EQ(shown.find("原路退回"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("退款"), std::string::npos) << shown;
        EXPECT_EQ(linesOf(ledger, "refund ").size(), refunds) << "nothing given back";
        EXPECT_FALSE(books.payments().back().refunded);
        EXPECT_TRUE(books.owedBack().empty());
        EXPECT_TRUE(c.kind == Kind::WebOrder ? services->module<operatorstub::HomeServicesService>().order("17")->paid
                                             : orders().order(c.orderId)->fields.at("ifPay") == "1");
    }
}

}
