#include "server/Books.h"
#include "server/ChargeRecordService.h"
#include "server/OperatorWebPagesService.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>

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
        server.handle(operatorstub::Books::kAlipayNotifyPath,
            [this](const operatorstub::RecordedRequest& request) { return books.alipayNotice(request); });
    }

    void walletPaid(const std::string& line) { std::ofstream(ledger, std::ios::app) << line << "\n"; }

    // A new confirmation page of the resident's first house; the address of its pay link and its serial number.
    std::pair<std::string, std::string> confirmation()
    {
        auto confirm = get(std::string("/") + Pages::kPayPath + "?buildingId=B7-3-1202");
        auto pay = hrefOf(confirm, "确认支付 ¥ 537.00");
        EXPECT_FALSE(pay.empty()) << confirm;
        auto serial = pay.substr(pay.find("paySerNo=") + 9);
        return { pay, serial };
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
    auto [unpaidPay, unpaidSerial] = confirmation();
    auto [shortPay, shortSerial] = confirmation();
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
    auto [pay, serial] = confirmation();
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
    EXPECT_EQ(books.owedBack().size(), 1u);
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
    auto [pay, serial] = confirmation();
    EXPECT_EQ(notice(serial), "fail") << "the ledger shows no payment";
    EXPECT_FALSE(housePaid());

    walletPaid("alipay " + serial + " 537.00");
    EXPECT_EQ(notice(serial), "success");
    EXPECT_TRUE(housePaid());
    ASSERT_FALSE(charges.payments().empty());
    EXPECT_EQ(charges.payments().back().paySerNo, serial);
    auto count = charges.payments().size();
    EXPECT_EQ(notice(serial), "success") << "told again";
    auto result = get(pay);
    EXPECT_NE(result.find("已经完成"), std::string::npos) << result;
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

}
