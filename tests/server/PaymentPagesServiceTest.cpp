#include "server/Books.h"
#include "server/ChargeRecordService.h"
#include "server/OperatorWebPagesService.h"
#include "server/WeChatPayService.h"
#include "server/WebCashierService.h"
#include "tests/server/OperatorTest.h"
#include "tests/support/RoadsMeet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Pages = operatorstub::OperatorWebPagesService;

// The property payment pages over the demo bills: the resident's house, its unpaid lines, paying them once
// with the wallet's payment as the operator's books hold it, and the payment orders.
class PaymentPagesServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        OperatorTest::SetUp();
        std::ofstream(ledger) << "";
        books.setWalletLedger(ledger);
        charges.setBooks(books);
        pages.setBooks(books);
        pages.install(server);
        cashier.setWalletLedger(ledger);
        cashier.setNotices(false);
        cashier.install(server);
        pages.holdTradesAt(cashier);
        server.handle(operatorstub::Books::kAlipayNotifyPath,
            [this](const operatorstub::RecordedRequest& request) { return books.alipayNotice(request); });
    }

    void walletPaid(const std::string& line) { std::ofstream(ledger, std::ios::app) << line << "\n"; }

    // A new confirmation page of the resident's first house: the address of its result page, its serial number
    // and the cashier its 确认支付 leads to.
    struct Confirmation {
        std::string result, serial, cashier;
    };
    Confirmation confirmation(const std::string& buildingId = "B7-3-1202", const std::string& owed = "537.00")
    {
        auto confirm = get(std::string("/") + Pages::kPayPath + "?buildingId=" + buildingId);
        std::smatch number;
        EXPECT_TRUE(std::regex_search(confirm, number, std::regex("订单号 (WEB[0-9]+)"))) << confirm;
        auto serial = number[1].str();
        auto cashierLink = hrefOf(confirm, "确认支付 ¥ " + owed);
        EXPECT_TRUE(cashierLink.starts_with(std::string("/") + operatorstub::WebCashierService::kCashierPath))
            << confirm;
        return { std::string("/") + Pages::kPaidPath + "?buildingId=" + buildingId + "&paySerNo=" + serial, serial,
            cashierLink };
    }

    // The ledger's lines.
    std::vector<std::string> ledgerLines()
    {
        std::vector<std::string> lines;
        std::ifstream file(ledger);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    bool housePaid()
    {
        auto building = charges.building("B7-3-1202");
        return building && std::all_of(building->bills.begin(), building->bills.end(), [](auto& bill) {
            return bill.billType == "1";
        });
    }

    std::string get(const std::string& pathAndQuery, const std::string& agent = kAgent)
    {
        httplib::Headers headers { { "User-Agent", agent } };
        auto reply = client->Get(pathAndQuery, headers);
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }

    // The address of the link with the text, entities decoded.
    static std::string hrefOf(const std::string& body, const std::string& text)
    {
        std::smatch found;
        if (!std::regex_search(body, found, std::regex("<a href=\"([^\"]*)\">" + text)))
            return {};
        return std::regex_replace(found[1].str(), std::regex("&amp;"), "&");
    }

    static constexpr const char* kAgent { "Mozilla/5.0;kvtios(1001,7)" };
    std::filesystem::path demo { std::filesystem::path(__FILE__).parent_path() / "../../server/demo" };
    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    operatorstub::WeChatPayService weChatPay { demo };
    operatorstub::Books books { weChatPay };
    operatorstub::ChargeRecordService charges { demo };
    Pages pages { demo, charges };
    operatorstub::WebCashierService cashier { demo };
};

TEST_F(PaymentPagesServiceTest, TheIndexNamesTheHouseAndItsUnpaidLines)
{
    auto index = get(std::string("/") + Pages::kIndexPath);
    EXPECT_NE(index.find("阳光花园 3栋 1单元 1202"), std::string::npos) << index;
    EXPECT_EQ(index.find("1001"), std::string::npos) << "no internal ids";
    EXPECT_NE(index.find("2026年11月"), std::string::npos);
    EXPECT_NE(index.find("待缴合计 ¥ 537.00"), std::string::npos);
    EXPECT_EQ(hrefOf(index, "缴费记录"), "/kvtapp/page/tazu/propertyPayment/PaymentListClientPage.jsp");
    EXPECT_EQ(hrefOf(index, "返回首页"), "/kvtapp/page/tazu/propertyPayment/PaymentHomeClientPage.jsp");
    EXPECT_EQ(hrefOf(index, "去缴费"), std::string("/") + Pages::kPayPath + "?buildingId=B7-3-1202");

    // The resident's other house, and nobody else's.
    auto other = get(hrefOf(index, "切换到 阳光花园 5栋 2单元 303"));
    EXPECT_NE(other.find("待缴合计 ¥ 198.00"), std::string::npos) << other;
    auto stranger = get(std::string("/") + Pages::kIndexPath + "?buildingId=B7-3-1202", "A;kvtios(1002,7)");
    EXPECT_EQ(stranger.find("1202"), std::string::npos) << "another resident's house is not shown";
}

TEST_F(PaymentPagesServiceTest, ConfirmingPaysTheLinesOnlyWithTheWalletsPaymentOfTheirDueOnce)
{
    auto before = charges.payments().size();
    auto [unpaidPay, unpaidSerial, unpaidCashier] = confirmation();
    auto [shortPay, shortSerial, shortCashier] = confirmation();
    ASSERT_NE(unpaidSerial, shortSerial) << "each confirmation page pays under its own number";

    // Nothing paid, or less than the lines owe: the result page says so and marks nothing paid.
    walletPaid("alipay " + shortSerial + " 5.37");
    struct Case {
        std::string pay;
        std::string heading;
    };
    const Case unpaid[] { { unpaidPay, "尚未付款" }, { shortPay, "缴费未完成" } };
    for (auto& c : unpaid) {
        auto result = get(c.pay);
        EXPECT_EQ(result.find("缴费成功"), std::string::npos) << result;
        EXPECT_NE(result.find(c.heading), std::string::npos) << result;
        EXPECT_FALSE(housePaid()) << c.pay;
        EXPECT_EQ(charges.payments().size(), before) << c.pay;
    }
    EXPECT_NE(get(std::string("/") + Pages::kIndexPath).find("待缴合计 ¥ 537.00"), std::string::npos);

    // The wallet's payment of a page's number at what the lines owe pays them, once.
    auto [pay, serial, cashierLink] = confirmation();
    walletPaid("alipay " + serial + " 537.00");
    EXPECT_EQ(get(pay, "A;kvtios(1002,7)").find("缴费成功"), std::string::npos) << "another resident's page";
    EXPECT_FALSE(housePaid());
    auto paid = get(pay);
    EXPECT_NE(paid.find("缴费成功"), std::string::npos) << paid;
    EXPECT_EQ(hrefOf(paid, "缴费记录"), "/kvtapp/page/tazu/propertyPayment/PaymentListClientPage.jsp");
    ASSERT_EQ(charges.payments().size(), before + 1);
    EXPECT_EQ(charges.payments().back().payMentAmount, "537.00");
    EXPECT_EQ(charges.payments().back().paySerNo, serial);
    EXPECT_TRUE(housePaid());
    auto used = books.payments();
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[1].owner, "1001");

    // The same confirmation again (a reload, or back and forward) pays nothing more, and a second payment of the
    // number pays nothing either.
    walletPaid("alipay " + serial + " 537.00");
    auto again = get(pay);
    EXPECT_EQ(again.find("缴费成功"), std::string::npos);
    EXPECT_NE(again.find("已经完成"), std::string::npos) << again;
    EXPECT_EQ(charges.payments().size(), before + 1);
    // Owed back: the second payment of the number, and the short payment of the other page's number, which can
    // never pay its lines.
    auto owed = books.owedBack();
    ASSERT_EQ(owed.size(), 2u);
    EXPECT_EQ(owed[0].tradeNo, shortSerial);
    EXPECT_EQ(owed[1].tradeNo, serial);
    EXPECT_EQ(get(shortPay).find("缴费成功"), std::string::npos);
    EXPECT_EQ(charges.payments().size(), before + 1);
    EXPECT_NE(get(std::string("/") + Pages::kIndexPath).find("已全部缴清"), std::string::npos);

    auto orders = get(std::string("/") + Pages::kOrderListPath);
    auto newest = orders.find(serial);
    ASSERT_NE(newest, std::string::npos) << orders;
    EXPECT_LT(newest, orders.find("G2612021940051001")) << "newest first";
    EXPECT_NE(orders.find("¥ 537.00"), std::string::npos);
    EXPECT_EQ(orders.find(unpaidSerial), std::string::npos) << "a page nobody paid is no payment order";
}

TEST_F(PaymentPagesServiceTest, TheWalletsNoticePaysTheLinesWithoutTheResultPage)
{
    auto notice = [&](const std::string& serial) {
        auto reply = client->Post(std::string("/") + operatorstub::Books::kAlipayNotifyPath,
            httplib::Params { { "notify_type", "trade_status_sync" }, { "out_trade_no", serial },
                { "trade_status", "TRADE_SUCCESS" }, { "total_fee", "537.00" } });
        return reply ? reply->body : std::string();
    };
    auto [pay, serial, cashierLink] = confirmation();
    EXPECT_EQ(notice(serial), "fail") << "the ledger shows no payment";
    EXPECT_FALSE(housePaid());

    walletPaid("alipay " + serial + " 537.00");
    EXPECT_EQ(notice(serial), "success");
    EXPECT_TRUE(housePaid());
    ASSERT_FALSE(charges.payments().empty());
    EXPECT_EQ(charges.payments().back().paySerNo, serial);
    auto count = charges.payments().size();
    EXPECT_EQ(notice(serial), "success") << "told again";
    // The resident's first result page shows the payment the notice made; a later one that it was done before.
    auto result = get(pay);
    EXPECT_NE(result.find("缴费成功"), std::string::npos) << result;
    auto again = get(pay);
    EXPECT_NE(again.find("已经完成"), std::string::npos) << again;
    EXPECT_EQ(charges.payments().size(), count) << "paid once";
}

TEST_F(PaymentPagesServiceTest, PayingNeedsTheHousesOwnerAndAnUnusedSerial)
{
    struct Case {
        std::string query;
        std::string agent;
    };
    const Case cases[] {
        { "?buildingId=B7-3-1202&paySerNo=X1", "A;kvtios(1002,7)" }, { "?buildingId=B7-3-1202&paySerNo=", kAgent },
        { "?buildingId=NOPE&paySerNo=X2", kAgent },
        { "?buildingId=B7-3-1202&paySerNo=G2612021940051001", kAgent }, // a serial paid before
    };
    auto before = charges.payments().size();
    for (auto& c : cases) {
        auto body = get(std::string("/") + Pages::kPaidPath + c.query, c.agent);
        EXPECT_EQ(body.find("缴费成功"), std::string::npos) << c.query;
    }
    EXPECT_EQ(charges.payments().size(), before);
    auto browser = client->Get(std::string("/") + Pages::kPaidPath + "?buildingId=B7-3-1202&paySerNo=X3");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->status, 403);
}

// A payment record that the prepay page registered under a confirmation page's serial number is that page's record,
// not the payment of the bills: the result page does not show the bills paid by it, the lines stay unpaid, and the
// wallet's payment of the bills' due under that number pays no bill line either.
TEST_F(PaymentPagesServiceTest, ARecordRegisteredUnderTheSerialIsNotTheBillsPayment)
{
    charges.install(server);
    auto [result, serial, cashierLink] = confirmation();
    std::string form = "buildingId=B7-3-1202&paymentAmount=100.00&ownerId=1001&paymentDate=2026-12-15%2003:00:00"
                       "&paymentType=409&paySerNo="
        + serial;
    auto registered = client->Post(std::string("/") + operatorstub::ChargeRecordService::kUploadPaymentRecordPath, form,
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(registered);
    for (bool walletPaidTheDue : { false, true }) {
        SCOPED_TRACE(walletPaidTheDue ? "the wallet paid the due" : "nothing paid");
        if (walletPaidTheDue)
            walletPaid("alipay " + serial + " 537.00");
        auto shown = get(result);
        EXPECT_EQ(shown.find("缴费成功"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("已经完成"), std::string::npos) << shown;
        EXPECT_FALSE(housePaid());
    }
    EXPECT_NE(get(std::string("/") + Pages::kIndexPath).find("待缴合计 ¥ 537.00"), std::string::npos);
}

// The confirmation page's 确认支付 leads to the wallet's cashier, which takes the payment once, writes it to the
// ledger and tells the notify address; the result page then shows the bills paid from the books, with notices
// on (the notice pays them) and off (the result page finds the ledger line).
class CashierPaymentTest : public PaymentPagesServiceTest, public testing::WithParamInterface<bool> { };

// The wallet's notice and the result page settle the same serial number. Whichever comes first, the other meets it
// inside its step (the lines paid, the serial number not yet marked): the result page says the bills were paid by
// this payment, the notice is taken, and one record is kept, with nothing given back.
TEST_F(PaymentPagesServiceTest, TheNoticeAndTheResultPageMeetingInsideTheStepSayTheBillsPaidOnce)
{
    struct Case {
        bool noticeFirst;
        std::string buildingId, owed;
    };
    const Case cases[] { { true, "B7-3-1202", "537.00" }, { false, "B7-5-0303", "198.00" } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.noticeFirst ? "the notice first" : "the result page first");
        auto notice = [&](const std::string& serial) {
            auto reply = makeClient()->Post(std::string("/") + operatorstub::Books::kAlipayNotifyPath,
                httplib::Params { { "notify_type", "trade_status_sync" }, { "out_trade_no", serial },
                    { "trade_status", "TRADE_SUCCESS" }, { "total_fee", c.owed } });
            return reply ? reply->body : std::string();
        };
        testsupport::RoadsMeet meet(pages.stepPoints(), Pages::kLinesPaid, c.noticeFirst ? Pages::kResultAsked : "");
        auto before = charges.payments().size();
        auto confirmed = confirmation(c.buildingId, c.owed);
        auto& result = confirmed.result;
        auto& serial = confirmed.serial;
        walletPaid("alipay " + serial + " " + c.owed + " payer=1001");
        auto lines = ledgerLines().size();

        std::string noticed, shown;
        std::thread first([&] { c.noticeFirst ? noticed = notice(serial) : shown = get(result); });
        EXPECT_TRUE(meet.firstInside());
        c.noticeFirst ? shown = get(result) : noticed = notice(serial);
        meet.secondDone();
        first.join();

        EXPECT_EQ(meet.key(), serial);
        EXPECT_NE(shown.find("缴费成功"), std::string::npos) << shown;
        EXPECT_NE(shown.find("已缴 ¥ " + c.owed + "，订单号 " + serial), std::string::npos) << shown;
        EXPECT_EQ(noticed, "success");
        auto house = charges.building(c.buildingId);
        ASSERT_TRUE(house);
        EXPECT_TRUE(std::all_of(house->bills.begin(), house->bills.end(), [](auto& bill) {
            return bill.billType == "1";
        }));
        ASSERT_EQ(charges.payments().size(), before + 1) << "one record";
        EXPECT_EQ(charges.payments().back().paySerNo, serial);
        EXPECT_EQ(ledgerLines().size(), lines) << "nothing given back";
        EXPECT_TRUE(books.owedBack().empty());
        auto again = get(result);
        EXPECT_NE(again.find("这笔缴费已经完成"), std::string::npos) << again;
    }
}

TEST_P(CashierPaymentTest, PaysTheBillsOnce)
{
    bool notices = GetParam();
    {
        cashier.setNotices(notices);
        auto before = charges.payments().size();
        auto [result, serial, cashierLink] = confirmation();

        auto page = get(cashierLink);
        EXPECT_NE(page.find("收款方 物业服务中心"), std::string::npos) << page;
        EXPECT_NE(page.find("订单号 " + serial), std::string::npos) << page;
        EXPECT_NE(page.find("金额 ¥ 537.00"), std::string::npos) << page;
        EXPECT_EQ(hrefOf(page, "取消"), std::string("/") + Pages::kIndexPath + "?buildingId=B7-3-1202");
        auto pay = hrefOf(page, "确认付款");
        ASSERT_FALSE(pay.empty()) << page;

        httplib::Headers agent { { "User-Agent", kAgent } };
        auto paid = client->Get(pay, agent);
        ASSERT_TRUE(paid);
        ASSERT_EQ(paid->status, 302) << paid->body;
        EXPECT_EQ(paid->get_header_value("Location"), result);
        // The buyer's wallet account paid.
        EXPECT_EQ(ledgerLines(), std::vector<std::string> { "alipay " + serial + " 537.00 payer=1001" });
        if (notices) {
            ASSERT_TRUE(cashier.waitForNotices(std::chrono::seconds(30)));
            EXPECT_TRUE(housePaid()) << "the notice paid the bills before the resident came back";
        }
        auto shown = get(result);
        EXPECT_NE(shown.find("缴费成功"), std::string::npos) << shown;
        EXPECT_NE(shown.find("¥ 537.00"), std::string::npos) << shown;
        EXPECT_TRUE(housePaid());
        ASSERT_EQ(charges.payments().size(), before + 1);
        EXPECT_EQ(charges.payments().back().paySerNo, serial);
        EXPECT_NE(get(std::string("/") + Pages::kOrderListPath).find(serial), std::string::npos);

        // Paying the serial again takes nothing: the cashier says it is paid, and nothing more is paid.
        auto again = get(pay);
        EXPECT_NE(again.find("已付款，本次没有扣款"), std::string::npos) << again;
        auto reopened = get(cashierLink);
        EXPECT_TRUE(hrefOf(reopened, "确认付款").empty()) << reopened;
        EXPECT_EQ(hrefOf(reopened, "返回商户"), result);
        EXPECT_EQ(ledgerLines().size(), 1u);
        EXPECT_EQ(charges.payments().size(), before + 1);
        EXPECT_TRUE(books.owedBack().empty());
        EXPECT_NE(get(std::string("/") + Pages::kIndexPath).find("已全部缴清"), std::string::npos);
    }
}

// The resident opens 去缴费 in two homes: two orders of the same bills. The first paid, the cashier takes nothing
// for the second (its page says it is closed, its 确认付款 opened before pays nothing), and the second's result
// page says the bills are paid, not that a payment did not match; whether or not the first's result page was
// seen in between.
TEST_F(PaymentPagesServiceTest, ASecondOrderOfBillsPaidByTheFirstTakesNothing)
{
    charges.install(server);
    httplib::Headers agent { { "User-Agent", kAgent } };
    struct Case {
        bool firstResultSeen;
        std::string buildingId, owed;
    };
    const Case cases[] { { false, "B7-3-1202", "537.00" }, { true, "B7-5-0303", "198.00" } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.buildingId);
        auto house = [&] {
            auto building = charges.building(c.buildingId);
            return building && std::none_of(building->bills.begin(), building->bills.end(), [](auto& bill) {
                return bill.billType != "1";
            });
        };
        auto first = confirmation(c.buildingId, c.owed);
        auto second = confirmation(c.buildingId, c.owed);
        auto firstPay = hrefOf(get(first.cashier), "确认付款");
        auto secondPay = hrefOf(get(second.cashier), "确认付款");
        ASSERT_FALSE(firstPay.empty());
        ASSERT_FALSE(secondPay.empty()) << "both orders are open while nothing is paid";
        auto lines = ledgerLines().size();

        auto paid = client->Get(firstPay, agent);
        ASSERT_TRUE(paid);
        EXPECT_EQ(paid->status, 302);
        EXPECT_EQ(ledgerLines().size(), lines + 1);
        if (c.firstResultSeen) {
            EXPECT_NE(get(first.result).find("缴费成功"), std::string::npos);
        }

        auto again = client->Get(secondPay, agent);
        ASSERT_TRUE(again);
        EXPECT_NE(again->body.find("该订单已关闭"), std::string::npos) << again->body;
        EXPECT_EQ(ledgerLines().size(), lines + 1) << "the second order's money is not taken";
        auto reopened = get(second.cashier);
        EXPECT_TRUE(hrefOf(reopened, "确认付款").empty()) << reopened;
        EXPECT_NE(reopened.find("该订单已关闭"), std::string::npos) << reopened;

        auto secondResult = get(second.result);
        EXPECT_EQ(secondResult.find("与待缴金额不符"), std::string::npos) << secondResult;
        EXPECT_EQ(secondResult.find("缴费成功"), std::string::npos) << secondResult;
        EXPECT_NE(secondResult.find("已关闭，没有扣款"), std::string::npos) << secondResult;
        EXPECT_TRUE(house());
        if (!c.firstResultSeen) {
            EXPECT_NE(get(first.result).find("缴费成功"), std::string::npos);
        }
        EXPECT_NE(get(std::string("/") + Pages::kIndexPath + "?buildingId=" + c.buildingId).find("已全部缴清"),
            std::string::npos);

        // Were it taken all the same (the wallet's own line), its result page tells that the bills were paid, and
        // the money is owed back: listed on the payment orders and with the house's payment records.
        walletPaid("alipay " + second.serial + " " + c.owed);
        auto taken = get(second.result);
        EXPECT_EQ(taken.find("与待缴金额不符"), std::string::npos) << taken;
        EXPECT_NE(taken.find("这些账单已经缴清"), std::string::npos) << taken;
        EXPECT_NE(taken.find("已原路退回"), std::string::npos) << taken;
        auto owed = books.owedBack(second.serial);
        ASSERT_EQ(owed.size(), 1u);
        EXPECT_EQ(owed[0].owner, "1001");
        EXPECT_TRUE(books.owedBack(first.serial).empty());
        auto orders = get(std::string("/") + Pages::kOrderListPath);
        EXPECT_NE(orders.find(second.serial + " · "), std::string::npos) << orders;
        EXPECT_NE(orders.find("¥ " + c.owed + " · 已原路退回"), std::string::npos) << orders;
        auto records = get(std::string("/") + operatorstub::ChargeRecordService::kPaymentRecordListPath
            + "?buildingId=" + c.buildingId + "&phone=13800138000");
        EXPECT_NE(records.find("<payMentAmount>" + c.owed + "</payMentAmount>"), std::string::npos) << records;
        EXPECT_NE(records.find("线上缴费（已原路退回）"), std::string::npos) << records;
    }
}

INSTANTIATE_TEST_SUITE_P(Notices, CashierPaymentTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "NoticeOn" : "NoticeOff"; });

// A cancelled or failed payment, another resident at the cashier, or an order whose serial or amount was
// changed on its way takes nothing and pays nothing.
TEST_F(PaymentPagesServiceTest, TheCashierTakesNothingCancelledFailedOrNotTheOrdersOwn)
{
    using Outcome = operatorstub::WebCashierService::Outcome;
    struct Case {
        const char* name;
        Outcome outcome;
        std::string agent;
        std::string from, to; // a change to the cashier's address
        std::string says;
    };
    const Case cases[] {
        { "cancelled", Outcome::Cancel, kAgent, "", "", "" },
        { "failed", Outcome::Failure, kAgent, "", "", "付款失败" },
        { "another resident", Outcome::Success, "A;kvtios(1002,7)", "", "", "本账户不能付款" },
        { "unknown serial", Outcome::Success, kAgent, "out_trade_no=WEB", "out_trade_no=WEB9", "订单信息有误" },
        { "tampered amount", Outcome::Success, kAgent, "total_fee=537.00", "total_fee=0.01", "订单信息有误" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        cashier.setOutcome(c.outcome);
        auto [result, serial, cashierLink] = confirmation();
        auto pay = hrefOf(get(cashierLink), "确认付款");
        ASSERT_FALSE(pay.empty());
        if (!c.from.empty()) {
            auto query = pay.substr(pay.find('?'));
            auto at = query.find(c.from);
            ASSERT_NE(at, std::string::npos) << query;
            query.replace(at, c.from.size(), c.to);
            auto page = get(std::string("/") + operatorstub::WebCashierService::kCashierPath + query);
            EXPECT_NE(page.find(c.says), std::string::npos) << page;
            EXPECT_TRUE(hrefOf(page, "确认付款").empty());
            pay = std::string("/") + operatorstub::WebCashierService::kPayPath + query;
        }
        httplib::Headers agent { { "User-Agent", c.agent } };
        auto answer = client->Get(pay, agent);
        ASSERT_TRUE(answer);
        if (c.outcome == Outcome::Cancel) {
            EXPECT_EQ(answer->status, 302);
            EXPECT_EQ(answer->get_header_value("Location"), std::string("/") + Pages::kIndexPath + "?buildingId=B7-3-1202");
        } else {
            EXPECT_NE(answer->body.find(c.says), std::string::npos) << answer->body;
        }
        EXPECT_TRUE(ledgerLines().empty());
        EXPECT_FALSE(housePaid());
        EXPECT_NE(get(result).find("尚未付款"), std::string::npos);
    }
    EXPECT_NE(get(std::string("/") + Pages::kIndexPath).find("待缴合计 ¥ 537.00"), std::string::npos);
}

}

namespace {

// The native bill page's payment record, once the wallet paid it, is money of its house: it pays the unpaid lines
// it covers, the oldest month first and each whole, and the rest goes to the prepaid balance; both the native
// page's summary and the web pages show it, and no line is paid twice by the two roads. The demo house owes
// 268.50 for 11/2026 and 268.50 for 12/2026, with 50.00 prepaid.
struct RecordCase {
    const char* name;
    bool webPaidFirst; // the web pages paid every unpaid line before the record
    std::string amount; // what the record registered and the wallet paid
    std::string prepaid, unpaid; // the native page's summary afterwards
    std::vector<std::string> unpaidMonths; // the unpaid lines afterwards
};

class BillRecordLandsTest : public PaymentPagesServiceTest, public testing::WithParamInterface<RecordCase> {
protected:
    std::string upload(const std::string& serial, const std::string& amount)
    {
        std::string form = "buildingId=B7-3-1202&paymentAmount=" + amount
            + "&ownerId=1001&paymentDate=2026-12-15%2009:30:00&paymentType=409&paySerNo=" + serial;
        auto reply = client->Post(std::string("/") + operatorstub::ChargeRecordService::kUploadPaymentRecordPath,
            form, "application/x-www-form-urlencoded");
        return reply ? reply->body : std::string();
    }

    // "prepaidAmount" and "unpaidAmount" of the native page's summary.
    std::pair<std::string, std::string> summary()
    {
        auto body = get(std::string("/") + operatorstub::ChargeRecordService::kPaymentListPath + "?buildingId=B7-3-1202");
        std::smatch prepaid, unpaid;
        std::regex_search(body, prepaid, std::regex("<prepaidAmount>([^<]*)</prepaidAmount>"));
        std::regex_search(body, unpaid, std::regex("<unpaidAmount>([^<]*)</unpaidAmount>"));
        return { prepaid[1].str(), unpaid[1].str() };
    }

    std::vector<std::string> unpaidMonths()
    {
        auto body = get(
            std::string("/") + operatorstub::ChargeRecordService::kBillCateLogListPath + "?buildingId=B7-3-1202&billType=0");
        std::vector<std::string> months;
        static const std::regex date("<billDate>([^<]*)</billDate>");
        for (auto at = std::sregex_iterator(body.begin(), body.end(), date); at != std::sregex_iterator(); ++at)
            months.push_back((*at)[1].str());
        return months;
    }
};

TEST_P(BillRecordLandsTest, AConfirmedRecordPaysTheLinesItCoversAndPrepaysTheRest)
{
    auto& c = GetParam();
    charges.install(server);
    if (c.webPaidFirst) {
        auto [result, serial, cashierLink] = confirmation();
        walletPaid("alipay " + serial + " 537.00");
        ASSERT_NE(get(result).find("缴费成功"), std::string::npos);
    }
    auto before = summary();

    // Registered, not yet paid: nothing lands.
    const std::string serial = "G2612150930001001";
    ASSERT_NE(upload(serial, c.amount).find(">1<"), std::string::npos);
    EXPECT_EQ(summary(), before);

    // The wallet paid; the record sent again is confirmed, and its money lands, once.
    walletPaid("alipay " + serial + " " + c.amount);
    for (int time = 0; time < 2; ++time) {
        ASSERT_NE(upload(serial, c.amount).find(">1<"), std::string::npos);
        EXPECT_EQ(summary(), std::make_pair(c.prepaid, c.unpaid)) << "sent " << time + 1 << " times";
        EXPECT_EQ(unpaidMonths(), c.unpaidMonths);
    }

    // The web pages show the same house: what is still owed, and the balance; paid lines are not offered again.
    auto index = get(std::string("/") + Pages::kIndexPath);
    EXPECT_NE(index.find("预存余额 ¥ " + c.prepaid), std::string::npos) << index;
    if (c.unpaid == "0.00") {
        EXPECT_NE(index.find("已全部缴清"), std::string::npos) << index;
        EXPECT_NE(get(std::string("/") + Pages::kPayPath + "?buildingId=B7-3-1202").find("没有待缴的账单"),
            std::string::npos);
    } else {
        EXPECT_NE(index.find("待缴合计 ¥ " + c.unpaid), std::string::npos) << index;
        // What the web pages then pay is what is left, and the record's lines are not paid a second time.
        auto confirm = get(std::string("/") + Pages::kPayPath + "?buildingId=B7-3-1202");
        EXPECT_NE(confirm.find("应付 ¥ " + c.unpaid), std::string::npos) << confirm;
        std::smatch number;
        ASSERT_TRUE(std::regex_search(confirm, number, std::regex("订单号 (WEB[0-9]+)"))) << confirm;
        auto webSerial = number[1].str();
        auto result = std::string("/") + Pages::kPaidPath + "?buildingId=B7-3-1202&paySerNo=" + webSerial;
        walletPaid("alipay " + webSerial + " " + c.unpaid);
        EXPECT_NE(get(result).find("缴费成功"), std::string::npos);
        EXPECT_EQ(summary(), std::make_pair(c.prepaid, std::string("0.00")));
    }
}

const RecordCase kRecordCases[] {
    { "exactlyWhatIsOwed", false, "537.00", "50.00", "0.00", {} },
    { "theOldestLineAndTheRestPrepaid", false, "300.00", "81.50", "268.50", { "12/2026" } },
    { "lessThanTheOldestLine", false, "100.00", "150.00", "537.00", { "11/2026", "12/2026" } },
    { "moreThanIsOwed", false, "600.00", "113.00", "0.00", {} },
    { "afterTheWebPagesPaidEverything", true, "537.00", "587.00", "0.00", {} },
};

INSTANTIATE_TEST_SUITE_P(Records, BillRecordLandsTest, testing::ValuesIn(kRecordCases),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

}
